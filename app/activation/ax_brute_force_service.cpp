/*
 * Walks element ids 0 to kElementIDCount−1 of one process through the loader's remote-token
 * function and keeps the elements whose role is window. elementForWindow matches those against a
 * window number. Because it reuses windowElements, it follows the same ascending id order and
 * returns nothing early in the same way when the loader lacks the function.
 */
#include "app/activation/ax_brute_force_service.h"

#include "platform/platform.h"

namespace lumora::app {

namespace ax = platform::ax;

std::vector<platform::Element> AXBruteForceService::windowElements(platform::Pid pid, const SkyLightLoader& loader) {
  std::vector<platform::Element> result;
  // Returning before any accessibility call means a missing framework costs no calls at all.
  if (!loader.axCreateWithRemoteToken) return result;
  platform::Accessibility& access = platform::current().accessibility();
  for (std::uint64_t elementID = 0; elementID < kElementIDCount; ++elementID) {
    const std::optional<platform::Element> element =
        loader.axCreateWithRemoteToken(platform::makeRemoteToken(pid, elementID));
    // Ids need not be contiguous: windows at 2, 5 and 999 leave gaps that name nothing and are
    // skipped.
    if (!element || element->isNull()) continue;
    const auto role = access.copyAttributeValue(*element, ax::kRole);
    const std::string* text = role.ok() ? role.value.string() : nullptr;
    // A failed role read or a non-text role counts as not a window, so the application or a button
    // at a low id is left out.
    if (text != nullptr && *text == ax::kRoleWindow) result.push_back(*element);
  }
  return result;
}

std::optional<platform::Element> AXBruteForceService::elementForWindow(platform::WindowNumber windowID,
                                                                       platform::Pid pid,
                                                                       const SkyLightLoader& loader) {
  platform::Accessibility& access = platform::current().accessibility();
  for (const platform::Element& element : windowElements(pid, loader)) {
    const auto number = access.getWindow(element);
    if (number && number->ok() && number->value == windowID) return element;
  }
  return std::nullopt;
}

}  // namespace lumora::app
