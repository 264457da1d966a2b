/*
 * Pins the sentence for four states of an output, with the name put in as given: a device path
 * keeps its folders and vacant.rpt keeps its lower case.
 */
#include "platform/output_end.h"

#include <gtest/gtest.h>

namespace vacant {
namespace {

TEST(OutputEnd, EachStateHasItsOwnWords) {
  struct Case {
    OutputEnd End;
    const char* Name;
    const char* Line;
  };
  const Case cases[] = {
      {OutputEnd::kAsBefore, "VACANT.RPT", "VACANT.RPT is as it was before the run"},
      {OutputEnd::kInPlace, "VACANT.BAT", "the new VACANT.BAT is complete and in place"},
      {OutputEnd::kCutShort, "/dev/lp0", "the output to /dev/lp0 was cut short"},
      {OutputEnd::kNoneWritten, "vacant.rpt", "no vacant.rpt was written"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputEndLine(c.End, c.Name), c.Line);
}

}  // namespace
}  // namespace vacant
