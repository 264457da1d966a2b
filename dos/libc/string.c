// The memory and string functions that the compiler, the core and the C++
// run-time call.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

void* memcpy(void* to, const void* from, size_t count) {
  // rep movsd, then the last bytes: the 486 has nothing faster.
  void* result = to;
  size_t words = count / 4;
  asm volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(words) : : "memory");
  size_t rest = count % 4;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(rest) : : "memory");
  return result;
}

void* memmove(void* to, const void* from, size_t count) {
  unsigned char* d = (unsigned char*)(to);
  const unsigned char* s = (const unsigned char*)(from);
  if (d <= s || d >= s + count) return memcpy(to, from, count);
  /* Overlapping with the target above: from the end down, the bytes past
     the last whole word first, then the words; the direction flag is set
     only inside this one statement. */
  size_t rest = count % 4;
  size_t words = count / 4;
  const unsigned char* s_end = s + count - 1;
  unsigned char* d_end = d + count - 1;
  asm volatile(
      "std\n\t"
      "rep movsb\n\t"
      "subl $3, %%esi\n\t"
      "subl $3, %%edi\n\t"
      "movl %3, %%ecx\n\t"
      "rep movsl\n\t"
      "cld"
      : "+D"(d_end), "+S"(s_end), "+c"(rest)
      : "r"(words)
      : "memory");
  return to;
}

void* memset(void* to, int value, size_t count) {
  /* rep stosd, then the last bytes: a quarter of the steps of stosb. */
  void* result = to;
  const uint32_t byte = (uint32_t)(value & 0xFF);
  const uint32_t pattern = byte * 0x01010101u;
  size_t words = count / 4;
  asm volatile("rep stosl" : "+D"(to), "+c"(words) : "a"(pattern) : "memory");
  size_t rest = count % 4;
  asm volatile("rep stosb" : "+D"(to), "+c"(rest) : "a"(pattern) : "memory");
  return result;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* x = (const unsigned char*)(a);
  const unsigned char* y = (const unsigned char*)(b);
  size_t k;
  for (k = 0; k < count; ++k)
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  return 0;
}

void* memchr(const void* in, int c, size_t count) {
  const unsigned char* p = (const unsigned char*)(in);
  size_t k;
  for (k = 0; k < count; ++k)
    if (p[k] == (unsigned char)(c)) return (void*)(p + k);
  return NULL;
}

size_t strlen(const char* s) {
  const char* p = s;
  while (*p != '\0') ++p;
  return (size_t)(p - s);
}

int strcmp(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return (unsigned char)(*a) - (unsigned char)(*b);
}

int strncmp(const char* a, const char* b, size_t count) {
  for (; count > 0; --count, ++a, ++b) {
    if (*a != *b) return (unsigned char)(*a) - (unsigned char)(*b);
    if (*a == '\0') return 0;
  }
  return 0;
}

char* strchr(const char* s, int c) {
  for (;; ++s) {
    if (*s == (char)(c)) return (char*)s;
    if (*s == '\0') return NULL;
  }
}

char* strcpy(char* to, const char* from) {
  char* d = to;
  while ((*d++ = *from++) != '\0') {
  }
  return to;
}

size_t strnlen(const char* s, size_t room) {
  size_t n = 0;
  while (n < room && s[n] != '\0') ++n;
  return n;
}

/* The C locale's: only A to Z change. */
int tolower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int toupper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
