#include "platform/host_base.h"

#include <cstdio>

namespace vacant {

HostCommon::HostCommon(int argc, char** argv, int32_t far_pool_bytes) : pool_(far_pool_bytes) {
  memory_limit_text_ = host_memory::LimitText();
  for (int i = 0; i < argc; ++i) command_words_.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line_ += ' ';
    command_line_ += argv[i];
  }
}

std::string HostCommon::CommandLineText() {
  // No signal check: an interrupted run, the signal still pending, asks for
  // it to name the output it leaves as it was.
  return command_line_;
}

bool HostCommon::FreeParagraphs(uint8_t* block) {
  // No signal check: the store's destructor releases through here, and a
  // throw out of it after an interrupted run would abort the program.
  return pool_.Free(block);
}

}  // namespace vacant
