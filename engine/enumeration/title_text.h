#pragma once

#include <string>
#include <string_view>

namespace vitrail {

// Window titles are compared the way the user reads them: surrounding white space and line
// breaks do not count, and neither does letter case, in any script.

// `text` without white space and line breaks (Unicode's, not only ASCII's) at both ends.
std::string trimWhitespace(std::string_view text);

// `text` lower-cased code point by code point with Unicode's simple mapping, the same whatever the
// machine's locales (UTF-8; bytes that are not valid UTF-8 are kept).
std::string lowercased(std::string_view text);

}  // namespace vitrail
