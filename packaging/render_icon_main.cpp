// lumora-render-icon THEME_FOLDER NAME SIZE...: writes the application's icon as
// THEME_FOLDER/<SIZE>x<SIZE>/apps/NAME.png for each size (the layout of an icon theme).
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "packaging/application_icon.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: lumora-render-icon THEME_FOLDER NAME SIZE...\n";
    // 64 is the conventional exit status for a usage error.
    return 64;
  }
  const std::filesystem::path theme = argv[1];
  const std::string name = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string_view text = argv[i];
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // from_chars must consume the whole argument, so "48px" and "" are refused, and so is any size
    // outside 16 to 1024.
    if (error != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) {
      std::cerr << "lumora-render-icon: " << text << " is no icon size (16 to 1024 pixels)\n";
      return 64;
    }
    // The folder is named from the text as typed, so "048" makes "048x048/apps" while drawing a
    // 48-pixel icon.
    const std::filesystem::path folder = theme / (std::string(text) + "x" + std::string(text)) / "apps";
    std::error_code failure;
    // Errors land in `failure` instead of throwing, and are checked together with the save.
    std::filesystem::create_directories(folder, failure);
    const std::filesystem::path file = folder / (name + ".png");
    if (failure || !lumora::packaging::applicationIcon(size).save(QString::fromStdString(file.string()), "PNG")) {
      std::cerr << "lumora-render-icon: cannot write " << file.string() << '\n';
      // Sizes written before this one are left on disk.
      return 1;
    }
  }
  return 0;
}
