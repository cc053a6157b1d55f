#pragma once

namespace vitrail {

// Unicode's simple lowercase mapping of one code point (one code point in, one out; the code
// point itself when it has none). Fixed at Unicode 14.0 and built into the program, so it reads
// the same on every machine, whatever locales are installed or selected.
char32_t simpleLowercase(char32_t codePoint);

}  // namespace vitrail
