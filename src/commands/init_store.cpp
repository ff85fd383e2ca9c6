#include "commands/command.h"
#include "records_module/records_client.h"

namespace commands {

// --init-store TARGET: the tables made, or brought to the current schema.
int init_store(const Invocation& call) {
  records::init_store(*call.options.init_store);
  return 0;
}

}  // namespace commands
