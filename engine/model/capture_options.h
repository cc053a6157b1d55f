#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace vitrail {

// The option set of the window server's window-capture call; the raw value is passed unchanged.
// Members may in principle span several bits, so the algebra works on bits, as an option set does.
class CaptureOptions {
 public:
  static const CaptureOptions ignoreClipping;
  static const CaptureOptions efficientResolution;
  static const CaptureOptions fullResolution;
  static const CaptureOptions stageManagerFullSize;

  constexpr CaptureOptions() = default;
  constexpr explicit CaptureOptions(std::uint32_t rawValue) : rawValue_(rawValue) {}
  // The members OR-ed together; an empty list gives the empty set.
  constexpr CaptureOptions(std::initializer_list<CaptureOptions> members) {
    for (CaptureOptions member : members) rawValue_ |= member.rawValue_;
  }

  constexpr std::uint32_t rawValue() const { return rawValue_; }
  constexpr bool isEmpty() const { return rawValue_ == 0; }

  constexpr CaptureOptions unionWith(CaptureOptions other) const { return CaptureOptions(rawValue_ | other.rawValue_); }
  constexpr CaptureOptions intersection(CaptureOptions other) const {
    return CaptureOptions(rawValue_ & other.rawValue_);
  }
  constexpr CaptureOptions symmetricDifference(CaptureOptions other) const {
    return CaptureOptions(rawValue_ ^ other.rawValue_);
  }
  constexpr CaptureOptions subtracting(CaptureOptions other) const {
    return CaptureOptions(rawValue_ & ~other.rawValue_);
  }

  constexpr bool contains(CaptureOptions member) const { return (rawValue_ & member.rawValue_) == member.rawValue_; }
  constexpr bool isSubset(CaptureOptions other) const { return (rawValue_ & ~other.rawValue_) == 0; }
  constexpr bool isSuperset(CaptureOptions other) const { return other.isSubset(*this); }
  constexpr bool isDisjoint(CaptureOptions other) const { return (rawValue_ & other.rawValue_) == 0; }

  // Adds the member; true when it was not wholly present before.
  constexpr bool insert(CaptureOptions member) {
    const bool inserted = !contains(member);
    rawValue_ |= member.rawValue_;
    return inserted;
  }
  // Removes the member; returns the part of it that was present, or nothing when none was.
  constexpr std::optional<CaptureOptions> remove(CaptureOptions member) {
    const CaptureOptions present = intersection(member);
    if (present.isEmpty()) return std::nullopt;
    rawValue_ &= ~member.rawValue_;
    return present;
  }
  // Adds the member; returns the part of it that was already present, or nothing when none was.
  constexpr std::optional<CaptureOptions> update(CaptureOptions member) {
    const CaptureOptions present = intersection(member);
    rawValue_ |= member.rawValue_;
    if (present.isEmpty()) return std::nullopt;
    return present;
  }

  friend constexpr bool operator==(CaptureOptions, CaptureOptions) = default;

 private:
  std::uint32_t rawValue_ = 0;
};

inline constexpr CaptureOptions CaptureOptions::ignoreClipping(0x800u);
inline constexpr CaptureOptions CaptureOptions::efficientResolution(0x200u);
inline constexpr CaptureOptions CaptureOptions::fullResolution(0x100u);
inline constexpr CaptureOptions CaptureOptions::stageManagerFullSize(0x80000u);

}  // namespace vitrail
