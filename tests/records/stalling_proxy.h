#pragma once
// A TCP proxy on loopback in front of the test's PostgreSQL server that can
// go silent in the middle of a conversation, as a network that drops every
// packet does: after the client has sent a given text, nothing more passes
// either way on that connection, and the sockets stay open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class StallingProxy {
 public:
  StallingProxy(int server_port, std::string stall_after)
      : server_port_(server_port), stall_after_(std::move(stall_after)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~StallingProxy() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
    for (auto& t : connections_) t.join();
  }

  int port() const { return port_; }
  // From now on, connections forward everything and never stall.
  void heal() { healed_ = true; }
  bool stalled_once() const { return stalled_; }

 private:
  void accept_loop() {
    for (;;) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      connections_.emplace_back([this, client] { forward(client); });
    }
  }

  void forward(int client) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server_port_));
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(client);
      close(server);
      return;
    }
    const bool may_stall = !healed_;
    std::string seen;
    bool silent = false;
    char buffer[65536];
    while (!stopping_) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(fds, 2, 100) <= 0) continue;
      if (silent) continue;  // the packets are lost; the sockets stay open
      bool closed = false;
      for (int i = 0; i < 2 && !closed; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          closed = true;
          break;
        }
        if (i == 0 && may_stall) {
          seen.append(buffer, static_cast<std::size_t>(n));
          if (seen.find(stall_after_) != std::string::npos) {
            silent = true;
            stalled_ = true;
            break;
          }
        }
        write(i == 0 ? server : client, buffer, static_cast<std::size_t>(n));
      }
      if (closed) break;
    }
    close(client);
    close(server);
  }

  int server_port_;
  std::string stall_after_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> healed_{false};
  std::atomic<bool> stalled_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};
