// vsnprintf and the few stdio calls over DOS handle 1: %d %i %u %x %X %c %s
// %p %f %%, with the flags '-' and '0', a width, a precision (of %f), and
// the lengths l, ll, z.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gate.h"

namespace {

// Counts every character offered but stores only those that leave a byte for the terminator, so
// Count ends as the full length even when the text is cut. A Room of 0 stores nothing and Out is
// never touched.
struct Sink {
  char* Out;
  size_t Room;
  size_t Count = 0;
  void Put(char c) {
    if (Count + 1 < Room) Out[Count] = c;
    ++Count;
  }
};

// Takes the magnitude and the sign apart. The digits come out lowest first and are emitted
// backwards. The sign goes before zero padding but after space padding: -42 in width 6 gives
// "-00042" or "   -42". With left set, the padding is spaces after the number, whatever zero says.
void PutNumber(Sink& sink, uint64_t value, unsigned base, bool upper, bool negative, int width,
               bool zero, bool left) {
  // A 64-bit value needs at most 20 digits in base 10, the smallest base used here.
  char digits[24];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Tests after the first digit, so that 0 prints as "0".
  do {
    digits[n++] = set[value % base];
    value /= base;
  } while (value != 0);
  int length = n + (negative ? 1 : 0);
  if (negative && zero) sink.Put('-');
  if (!left)
    for (; width > length; --width) sink.Put(zero ? '0' : ' ');
  if (negative && !zero) sink.Put('-');
  while (n > 0) sink.Put(digits[--n]);
  if (left)
    for (; width > length; --width) sink.Put(' ');
}

}  // namespace

// Returns the length the whole text needs, not what was stored: "abcdef" into a room of 4 leaves
// "abc" and returns 6.
extern "C" int vsnprintf(char* out, size_t room, const char* format, va_list args) {
  Sink sink{out, room};
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    ++p;
    bool left = false, zero = false;
    for (;; ++p) {
      if (*p == '-') {
        left = true;
      } else if (*p == '0') {
        zero = true;
      } else {
        break;
      }
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = 6;
    if (*p == '.') {
      precision = 0;
      for (++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + (*p - '0');
      // Larger precisions are cut to nine decimals, which bounds scale at 1,000,000,000.
      if (precision > 9) precision = 9;
    }
    int longs = 0;
    while (*p == 'l' || *p == 'z') longs += *p++ == 'l' ? 1 : 0;  // z: size_t is 32 bits
    const bool wide = longs >= 2;
    switch (*p) {
      case 'd':
      case 'i': {
        const int64_t v = wide ? va_arg(args, long long) : va_arg(args, long);
        // Negating in unsigned arithmetic gives the right magnitude even for the most negative
        // 64-bit value.
        PutNumber(sink, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), 10, false,
                  v < 0, width, zero, left);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const uint64_t v = wide ? va_arg(args, unsigned long long) : va_arg(args, unsigned long);
        PutNumber(sink, v, *p == 'u' ? 10 : 16, *p == 'X', false, width, zero, left);
        break;
      }
      case 'p':
        // Fixed at eight zero-padded digits; a width or flag in the format is ignored.
        PutNumber(sink, reinterpret_cast<uintptr_t>(va_arg(args, void*)), 16, false, false, 8, true,
                  false);
        break;
      case 'f': {
        // Rounded half away from zero at the precision, as the numbers the
        // program prints (a version, a size) need.
        const double v = va_arg(args, double);
        uint64_t scale = 1;
        for (int k = 0; k < precision; ++k) scale *= 10;
        const uint64_t scaled =
            static_cast<uint64_t>((v < 0 ? -v : v) * static_cast<double>(scale) + 0.5);
        char digits[40];
        Sink part{digits, sizeof digits};
        // The sign is dropped when the value rounds to zero: -0.04 at precision 1 scales to 0 and
        // prints "0.0".
        PutNumber(part, scaled / scale, 10, false, v < 0 && scaled != 0, 0, false, false);
        if (precision > 0) {
          part.Put('.');
          // Zero padding to the precision keeps the fraction's leading zeros: scaled 105 at
          // precision 2 splits into 1 and 5, printed "1.05".
          PutNumber(part, scaled % scale, 10, false, false, precision, true, false);
        }
        digits[part.Count < sizeof digits ? part.Count : sizeof digits - 1] = '\0';
        const int length = static_cast<int>(std::strlen(digits));
        if (!left)
          for (int k = length; k < width; ++k) sink.Put(zero ? '0' : ' ');
        for (const char* c = digits; *c != '\0'; ++c) sink.Put(*c);
        if (left)
          for (int k = length; k < width; ++k) sink.Put(' ');
        break;
      }
      case 'c':
        sink.Put(static_cast<char>(va_arg(args, int)));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) s = "(null)";
        const int length = static_cast<int>(std::strlen(s));
        if (!left)
          for (int k = length; k < width; ++k) sink.Put(' ');
        for (const char* c = s; *c != '\0'; ++c) sink.Put(*c);
        if (left)
          for (int k = length; k < width; ++k) sink.Put(' ');
        break;
      }
      case '%':
        sink.Put('%');
        break;
      default:
        sink.Put('%');
        // A format ending in a lone % steps back, so the loop's ++p lands on the terminator again
        // instead of passing it.
        if (*p == '\0')
          --p;
        else
          sink.Put(*p);
    }
  }
  if (room > 0) out[sink.Count < room ? sink.Count : room - 1] = '\0';
  return static_cast<int>(sink.Count);
}

extern "C" int snprintf(char* out, size_t room, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, room, format, args);
  va_end(args);
  return n;
}

extern "C" int printf(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf may report more than the buffer holds; only the 511 characters stored are written,
  // and that is the count returned.
  if (n > static_cast<int>(sizeof line) - 1) n = sizeof line - 1;
  return dos::WriteHandle(1, line, static_cast<size_t>(n)) ? n : -1;
}

extern "C" int puts(const char* text) {
  return dos::WriteHandle(1, text, std::strlen(text)) && dos::WriteHandle(1, "\r\n", 2) ? 1 : -1;
}
