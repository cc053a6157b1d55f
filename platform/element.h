#pragma once

#include <cstddef>
#include <memory>

namespace lumora::platform {

// What a backend keeps behind an accessibility element. Equality and hash are the platform's
// object equality and hash: two handles naming the same element of the same process are equal.
class ElementHandle {
 public:
  virtual ~ElementHandle() = default;
  virtual bool equals(const ElementHandle& other) const = 0;
  virtual std::size_t hash() const = 0;
};

// A reference-counted accessibility element (copying retains, destruction releases). A
// default-constructed element is null: it names nothing and equals only another null element.
class Element {
 public:
  Element() = default;
  explicit Element(std::shared_ptr<const ElementHandle> handle) : handle_(std::move(handle)) {}

  bool isNull() const { return handle_ == nullptr; }
  explicit operator bool() const { return !isNull(); }
  const ElementHandle* handle() const { return handle_.get(); }
  template <class H>
  const H* as() const { return dynamic_cast<const H*>(handle_.get()); }

  friend bool operator==(const Element& a, const Element& b) {
    if (a.handle_ == b.handle_) return true;
    if (!a.handle_ || !b.handle_) return false;
    return a.handle_->equals(*b.handle_);
  }
  std::size_t hash() const { return handle_ ? handle_->hash() : 0; }

 private:
  std::shared_ptr<const ElementHandle> handle_;
};

struct ElementHash {
  std::size_t operator()(const Element& e) const { return e.hash(); }
};

}  // namespace lumora::platform
