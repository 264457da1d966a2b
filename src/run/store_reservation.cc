#include "run/store_reservation.h"

#include <cstdint>

#include "run/error_screens.h"
#include "run/screen_display.h"

namespace vacant {

namespace {

// value / divisor rounded to the nearest whole number, halves away from 0;
// in whole numbers, so the program needs no floating-point library.
int32_t RoundedQuotient(int32_t value, int32_t divisor) {
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  const int64_t rounded = (2 * magnitude + divisor) / (2 * divisor);
  return static_cast<int32_t>(value < 0 ? -rounded : rounded);
}

}  // namespace

void ReserveRecordStore(RunState& s) {
  constexpr int32_t kKeptBytes = 65536;
  constexpr int32_t kBytesPerElement = 35;
  const int32_t pool = s.Host.ResizeFarPool(0);
  const int32_t amount = pool - kKeptBytes;
  const int32_t rest = s.Host.ResizeFarPool(-(amount + 16));
  if (rest != pool - amount - 16) {
    s.Host.MoveCursor(screen_row::kSetmem, screen_row::kSetmemColumn);
    s.Host.WriteLine("Unable to use Setmem");
    s.Failure.HostReason = "the far-memory pool could not be resized (Unable to use Setmem)";
    CommonExit(s, status::kBeforeTrap);
  }
  const int16_t limit = static_cast<int16_t>(RoundedQuotient(amount, kBytesPerElement));
  s.Records.Element = limit;
  s.Records.StoreCapacity = limit;
  s.Records.StoreNumber = 1;
  int32_t size = amount;
  int16_t ECode = 0;
  s.Records.Store.StoreControl(store_action::kReserve, s.Records.StoreNumber, size,
                               s.Records.Element, ECode);
  if (ECode > 0) {
    s.Failure.HostReason = "the record store of" + NumberText(limit) + " entries in" +
                           NumberText(amount) + " bytes could not be reserved (ECode" +
                           NumberText(ECode) + ")";
    // Where the host caps the program's memory, that cap is the likely cause.
    if (const std::string cap = s.Host.MemoryLimitText(); !cap.empty())
      s.Failure.HostReason += "; " + cap + ": raise it";
    ECodeErrorScreen(s, ECode);
  }
}

}  // namespace vacant
