#pragma once

#include <cstdint>
#include <span>

class QIODevice;

namespace lumora::app::package_archive {

// An update package is a gzip-compressed tar archive. Before `tar` unpacks one, the installer
// decompresses it itself and reads every tar header, and `tar` then unpacks exactly the bytes that
// were read (never the compressed file), so the check and the unpacking see the same archive.
//
// The reader takes only the plain forms GNU tar writes (ustar and GNU headers, GNU long names,
// pax headers with the common keys) and refuses whatever it does not fully understand, rather
// than guess how tar would read it.

// A package that unpacks to more than this is refused (a signed package never comes near it).
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{2} << 30;

// Decompresses the gzip data `package` (one or more members, nothing after them) into `tar`.
// Throws UpdateError ("The update package could not be unpacked: …") when it is no gzip data, is
// damaged or cut short, or unpacks to more than `maxBytes`.
void decompress(std::span<const std::uint8_t> package, QIODevice& tar, std::uint64_t maxBytes = kMaxUnpackedBytes);

// Reads the tar archive `tar` header by header. Throws UpdateError ("The update package was
// refused: …") at the first entry that could reach outside the folder it is unpacked into: an
// absolute path, a ".." component, a path through a symbolic link of the archive, a symbolic link
// that does not resolve inside the folder, a hard link to anything but a regular file listed
// before it; or a device file, a fifo, an entry listed twice or a kind of entry it does not know.
// A damaged archive throws "The update package could not be unpacked: …".
void checkEntries(std::span<const std::uint8_t> tar);

}  // namespace lumora::app::package_archive
