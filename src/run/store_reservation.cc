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

void ReserveRecordStore(Platform& host, RecordStoreState& s) {
  constexpr int32_t kKeptBytes = 65536;
  constexpr int32_t kBytesPerElement = 35;
  const int32_t pool = host.ResizeFarPool(0);
  const int32_t amount = pool - kKeptBytes;
  const int32_t rest = host.ResizeFarPool(-(amount + 16));
  if (rest != pool - amount - 16) {
    host.MoveCursor(screen_row::kSetmem, screen_row::kSetmemColumn);
    host.WriteLine("Unable to use Setmem");
    throw StageEnded{status::kBeforeTrap,
                     "the far-memory pool could not be resized (Unable to use Setmem)"};
  }
  const int16_t limit = static_cast<int16_t>(RoundedQuotient(amount, kBytesPerElement));
  s.Element = limit;
  s.StoreCapacity = limit;
  s.StoreNumber = 1;
  int32_t size = amount;
  int16_t ECode = 0;
  s.Store.StoreControl(store_action::kReserve, s.StoreNumber, size, s.Element, ECode);
  if (ECode > 0) {
    std::string reason = "the record store of" + NumberText(limit) + " entries in" +
                         NumberText(amount) + " bytes could not be reserved (ECode" +
                         NumberText(ECode) + ")";
    // Where the host caps the program's memory, that cap is the likely cause.
    if (const std::string cap = host.MemoryLimitText(); !cap.empty())
      reason += "; " + cap + ": raise it";
    throw ECodeFailure{ECode, reason};
  }
}

}  // namespace vacant
