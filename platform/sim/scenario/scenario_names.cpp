/*
 * Builds the tables that pair each word of the scenario format with the value it stands for, one
 * table per named type. Each function keeps its table in a function-local static, which C++ builds
 * once on the first call and keeps for the rest of the program, so the returned reference stays
 * valid and is never copied. `nameOf` in the header searches a table in order and returns the
 * first word whose value matches. Order matters only if two words share a value, which no table
 * here does.
 */
#include "platform/sim/scenario/scenario_names.h"

namespace lumora::platform::sim::scenario {

const NameTable<ActivationPolicy>& policyNames() {
  // The static is built once on first use, so repeated lookups by the loader and the runner cost
  // no rebuilding.
  static const NameTable<ActivationPolicy> names = {{"regular", ActivationPolicy::regular},
                                                    {"accessory", ActivationPolicy::accessory},
                                                    {"prohibited", ActivationPolicy::prohibited}};
  return names;
}

const NameTable<DockEdge>& dockEdgeNames() {
  static const NameTable<DockEdge> names = {
      {"bottom", DockEdge::bottom}, {"left", DockEdge::left}, {"right", DockEdge::right}};
  return names;
}

const NameTable<MouseButton>& buttonNames() {
  static const NameTable<MouseButton> names = {{"left", MouseButton::left}, {"right", MouseButton::right}};
  return names;
}

// The values are single modifier flag bits, not an enum. `nameOf` compares whole values, so a
// combination such as option plus shift matches no entry and gives "?"; the runner names
// combinations with `modifierSymbols` instead.
const NameTable<std::uint64_t>& modifierNames() {
  static const NameTable<std::uint64_t> names = {{"option", modifier::kOption},
                                                 {"command", modifier::kCommand},
                                                 {"shift", modifier::kShift},
                                                 {"control", modifier::kControl}};
  return names;
}

const NameTable<ScrollPhase>& scrollPhaseNames() {
  // "none" is listed so that `nameOf` on `ScrollPhase::none` gives a word rather than "?"; the
  // runner still leaves out the momentum phase when it is none.
  static const NameTable<ScrollPhase> names = {
      {"none", ScrollPhase::none},        {"began", ScrollPhase::began}, {"stationary", ScrollPhase::stationary},
      {"changed", ScrollPhase::changed},  {"ended", ScrollPhase::ended}, {"cancelled", ScrollPhase::cancelled},
      {"mayBegin", ScrollPhase::mayBegin}};
  return names;
}

const NameTable<CaptureFault>& captureFaultNames() {
  static const NameTable<CaptureFault> names = {
      {"none", CaptureFault::none}, {"fail", CaptureFault::fail}, {"blurry", CaptureFault::blurry}};
  return names;
}

const NameTable<ShareableContentFault>& shareableContentFaultNames() {
  static const NameTable<ShareableContentFault> names = {{"none", ShareableContentFault::none},
                                                         {"fail", ShareableContentFault::fail},
                                                         {"delay", ShareableContentFault::delay},
                                                         {"never", ShareableContentFault::never}};
  return names;
}

// Each word is spelled exactly as its enumerator, so a fault line names the switched call the way
// the scenario file wrote it.
const NameTable<PrivateCall>& privateCallNames() {
  static const NameTable<PrivateCall> names = {
      {"copyManagedDisplaySpaces", PrivateCall::copyManagedDisplaySpaces},
      {"copyWindowsWithOptionsAndTags", PrivateCall::copyWindowsWithOptionsAndTags},
      {"copySpacesForWindows", PrivateCall::copySpacesForWindows},
      {"copyWindowProperty", PrivateCall::copyWindowProperty},
      {"getWindowLevel", PrivateCall::getWindowLevel},
      {"hwCaptureWindowList", PrivateCall::hwCaptureWindowList},
      {"getProcessForPID", PrivateCall::getProcessForPID},
      {"setFrontProcessWithOptions", PrivateCall::setFrontProcessWithOptions},
      {"postEventRecordTo", PrivateCall::postEventRecordTo},
      {"spaceCreate", PrivateCall::spaceCreate},
      {"spaceSetAbsoluteLevel", PrivateCall::spaceSetAbsoluteLevel},
      {"showSpaces", PrivateCall::showSpaces},
      {"spaceAddWindowsAndRemoveFromSpaces", PrivateCall::spaceAddWindowsAndRemoveFromSpaces},
      {"axGetWindow", PrivateCall::axGetWindow},
      {"axCreateWithRemoteToken", PrivateCall::axCreateWithRemoteToken}};
  return names;
}

const NameTable<Print::What>& printNames() {
  // `Print::What::comment` has no entry. The runner writes a comment step itself before it would
  // ever call `nameOf` here; passed here, comment would give "?".
  static const NameTable<Print::What> names = {{"snapshot", Print::What::snapshot},
                                               {"displays", Print::What::displays},
                                               {"applications", Print::What::applications},
                                               {"windows", Print::What::windows},
                                               {"defaults", Print::What::defaults}};
  return names;
}

const NameTable<ClickCardButton::Button>& cardButtonNames() {
  static const NameTable<ClickCardButton::Button> names = {{"close", ClickCardButton::Button::close},
                                                           {"minimize", ClickCardButton::Button::minimize},
                                                           {"zoom", ClickCardButton::Button::zoom}};
  return names;
}

const NameTable<OverlayChange::Anchor>& overlayAnchorNames() {
  using A = OverlayChange::Anchor;
  // The anchor, horizontal and vertical tables each have their own "center" entry, for a different
  // type, so the words never clash.
  static const NameTable<A> names = {
      {"aboveCenter", A::aboveCenter}, {"origin", A::origin}, {"aligned", A::aligned}, {"frame", A::frame},
      {"center", A::center}};
  return names;
}

const NameTable<OverlayChange::Horizontal>& overlayHorizontalNames() {
  using H = OverlayChange::Horizontal;
  // The words name sides relative to the writing direction ("leading", "trailing"), not left or
  // right.
  static const NameTable<H> names = {{"leading", H::leading}, {"center", H::center}, {"trailing", H::trailing}};
  return names;
}

const NameTable<OverlayChange::Vertical>& overlayVerticalNames() {
  using V = OverlayChange::Vertical;
  static const NameTable<V> names = {{"top", V::top}, {"center", V::center}, {"bottom", V::bottom}};
  return names;
}

const NameTable<OverlayChange::Visibility>& overlayVisibilityNames() {
  using V = OverlayChange::Visibility;
  // Only these three visibility values have words; any other value of the type would print as "?".
  static const NameTable<V> names = {
      {"always", V::always}, {"lockScreenOnly", V::lockScreenOnly}, {"unlockedOnly", V::unlockedOnly}};
  return names;
}

}  // namespace lumora::platform::sim::scenario
