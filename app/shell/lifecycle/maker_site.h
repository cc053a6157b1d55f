#pragma once

namespace lumora::app {

// The maker's web site; the status menu opens its root page and its contact page.
inline constexpr const char* kMakerSite = "https://brightwell.software";
inline constexpr const char* kMakerContactPath = "/contact-us/";

}  // namespace lumora::app
