/*
 * Works out the order in which an attempt shows questions and options, as indices into the bank,
 * and builds the question list from it. make_order takes its random numbers from one generator, so
 * the same bank, settings and seed give the same order again. Changing how many numbers are drawn,
 * or when, would make existing seeds replay differently.
 */
#include "exam/order.h"

#include <sys/random.h>

#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>

namespace {

// mt19937_64 is the same on every standard library; the distributions are
// not, so a number below n is drawn here, by rejection, without bias.
std::uint64_t below(std::mt19937_64& random, std::uint64_t n) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // The largest multiple of n within range; values from it upwards are redrawn, as they would
  // favour small remainders. For n = 10 the maximum ends in 5, so the top six values are rejected.
  // n must not be zero.
  const std::uint64_t limit = kMax - kMax % n;
  for (;;) {
    const std::uint64_t x = random();
    if (x < limit) return x % n;
  }
}

// Fisher and Yates: every order equally likely.
void shuffle_in_place(std::vector<int>& items, std::mt19937_64& random) {
  // Four items swap index 3 with one of 0 to 3, then 2 with 0 to 2, then 1 with 0 to 1. An item
  // may stay put, which an even shuffle needs.
  for (std::size_t i = items.size(); i > 1; --i) {
    std::swap(items[i - 1], items[below(random, i)]);
  }
}

std::vector<int> first_n(std::size_t n) {
  std::vector<int> items(n);
  std::iota(items.begin(), items.end(), 0);
  return items;
}

}  // namespace

std::optional<Shuffle> shuffle_named(std::string_view name) {
  if (name == "questions") return Shuffle::kQuestions;
  if (name == "options") return Shuffle::kOptions;
  if (name == "both") return Shuffle::kBoth;
  return std::nullopt;
}

ShownOrder bank_order(std::span<const Question> bank) {
  ShownOrder order;
  order.questions = first_n(bank.size());
  for (const auto& question : bank) order.options.push_back(first_n(question.options.size()));
  return order;
}

ShownOrder make_order(std::span<const Question> bank, Shuffle shuffle, std::optional<int> draw,
                      std::uint64_t seed) {
  std::mt19937_64 random(seed);
  ShownOrder order;
  order.questions = first_n(bank.size());
  // A draw shuffles the questions even when only options were asked for, since the sample is the
  // front of the shuffled list: 4,1,0,3,2 with a draw of 3 keeps 4,1,0.
  if (shuffle == Shuffle::kQuestions || shuffle == Shuffle::kBoth || draw) {
    shuffle_in_place(order.questions, random);
  }
  // The draw must not exceed the bank, or resize would append zeros and repeat the first question.
  if (draw) order.questions.resize(static_cast<std::size_t>(*draw));
  for (const int position : order.questions) {
    std::vector<int> options = first_n(bank[static_cast<std::size_t>(position)].options.size());
    if (shuffle == Shuffle::kOptions || shuffle == Shuffle::kBoth) {
      shuffle_in_place(options, random);
    }
    order.options.push_back(std::move(options));
  }
  return order;
}

std::vector<Question> questions_as_shown(std::span<const Question> bank, const ShownOrder& order) {
  std::vector<Question> shown;
  shown.reserve(order.questions.size());
  for (std::size_t i = 0; i < order.questions.size(); ++i) {
    const Question& question = bank[static_cast<std::size_t>(order.questions[i])];
    std::vector<std::string> options;
    for (const int k : order.options[i])
      options.push_back(question.options[static_cast<std::size_t>(k)]);
    shown.emplace_back(question.prompt, std::move(options), question.answer);
  }
  return shown;
}

std::uint64_t random_seed() {
  std::uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  std::size_t got = 0;
  while (got < sizeof seed) {
    // getrandom may return fewer bytes than asked: after 5, the next call requests 3 at offset 5.
    // An interrupted call is simply repeated.
    const ssize_t n = getrandom(bytes + got, sizeof seed - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no randomness from the system");
    }
    got += static_cast<std::size_t>(n);
  }
  return seed;
}
