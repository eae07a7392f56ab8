/*
 * Carries debugger frames over a local stream socket. Sending writes a 20-byte header and the data
 * in one run of bytes; receiving collects whatever arrives in a buffer and cuts whole frames off
 * its front. The descriptor is non-blocking, so all waiting happens in poll. A broken link or a
 * malformed header closes the socket, after which sending fails. The two functions at the end
 * supply the descriptors: one checks an inherited end, the other makes a new pair.
 */
#include "platform/debug_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/little_endian.h"

namespace sorven::platform {
namespace {

constexpr size_t kHeaderSize = 20;

// Reads the flags before writing them, so the other flags keep their values. The command pair
// selects status flags (F_GETFL) or descriptor flags (F_GETFD).
bool setFlag(int fd, int getCommand, int setCommand, int flag, bool on) {
  int flags = ::fcntl(fd, getCommand);
  if (flags < 0) return false;
  return ::fcntl(fd, setCommand, on ? flags | flag : flags & ~flag) == 0;
}

// The -1 of a failed query equals neither AF_UNIX nor SOCK_STREAM, so the caller's comparison
// refuses the descriptor.
int socketOption(int fd, int option) {
  int value = -1;
  socklen_t size = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, option, &value, &size) != 0) return -1;
  return value;
}

}  // namespace

DebugSocket::DebugSocket(int descriptor) : fd_(descriptor) {
  if (fd_ >= 0) setFlag(fd_, F_GETFL, F_SETFL, O_NONBLOCK, true);
}

DebugSocket::~DebugSocket() { close(); }

void DebugSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A stream socket may accept only part of the bytes, so the loop goes on from `sent` and returns
// once the whole frame is written or the link has failed.
bool DebugSocket::send(const DebugFrame& frame) {
  if (fd_ < 0) return false;
  std::string bytes(kHeaderSize, '\0');
  auto* header = reinterpret_cast<uint8_t*>(bytes.data());
  storeLe32(header, static_cast<uint32_t>(frame.kind));
  storeLe32(header + 4, frame.message);
  storeLe32(header + 8, frame.wParam);
  storeLe32(header + 12, static_cast<uint32_t>(frame.lParam));
  storeLe32(header + 16, static_cast<uint32_t>(frame.data.size()));
  bytes += frame.data;
  for (size_t sent = 0; sent < bytes.size();) {
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and by default end
    // the process; this way it is an ordinary error.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd_, POLLOUT, 0};
      ::poll(&writable, 1, 100);
      continue;
    }
    // Part of the frame may already be out, and the peer could not find the start of another one
    // after it, so the link ends here.
    close();
    return false;
  }
  return true;
}

// Leaves the buffer untouched until a frame is complete: with a data length of 5, 24 buffered
// bytes give nothing and 25 give the frame. Bytes behind it stay for the next call.
std::optional<DebugFrame> DebugSocket::takeBuffered() {
  if (in_.size() < kHeaderSize) return std::nullopt;
  const auto* header = reinterpret_cast<const uint8_t*>(in_.data());
  uint32_t kind = loadLe32(header);
  uint32_t length = loadLe32(header + 16);
  // Checked before waiting for the data, so a senseless length cannot make the buffer grow towards
  // 4 GB.
  if (kind > 1 || length > kMaxData) {
    close();
    return std::nullopt;
  }
  if (in_.size() < kHeaderSize + length) return std::nullopt;
  DebugFrame frame;
  frame.kind = static_cast<DebugFrame::Kind>(kind);
  frame.message = loadLe32(header + 4);
  frame.wParam = loadLe32(header + 8);
  frame.lParam = static_cast<int32_t>(loadLe32(header + 12));
  frame.data = in_.substr(kHeaderSize, length);
  in_.erase(0, kHeaderSize + length);
  return frame;
}

std::optional<DebugFrame> DebugSocket::receive(int timeoutMs) {
  for (;;) {
    // The buffer comes before the socket because one read can bring several frames; those already
    // received are still handed out after the link has closed.
    if (std::optional<DebugFrame> frame = takeBuffered()) return frame;
    if (fd_ < 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      in_.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      close();
      return std::nullopt;
    }
    if (errno == EINTR) continue;
    pollfd readable{fd_, POLLIN, 0};
    int ready = ::poll(&readable, 1, timeoutMs);
    if (ready == 0) return std::nullopt;
    if (ready < 0 && errno != EINTR) return std::nullopt;
    // A signal during an unlimited wait gives the caller a chance to look at it.
    if (ready < 0 && timeoutMs < 0) return std::nullopt;
  }
}

// The checks run from the number to the peer: an open descriptor, a local stream socket, then the
// right process.
DebugSocketAdoption adoptDebugSocket(int descriptor) {
  DebugSocketAdoption adoption;
  struct stat status {};
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
    adoption.refusal = "descriptor " + std::to_string(descriptor) + " is not open";
    return adoption;
  }
  if (!S_ISSOCK(status.st_mode) || socketOption(descriptor, SO_DOMAIN) != AF_UNIX ||
      socketOption(descriptor, SO_TYPE) != SOCK_STREAM) {
    // Not ours to close: it is whatever the caller left at that number.
    adoption.refusal = "descriptor " + std::to_string(descriptor) + " is not a local stream socket";
    return adoption;
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  // For a socket pair the kernel reports the process that made it, so the debugger must create the
  // pair and start the runtime itself, without a process in between.
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid != ::getppid() ||
      peer.uid != ::geteuid()) {
    ::close(descriptor);
    adoption.refusal = "the socket's peer is not the process that started the runtime";
    return adoption;
  }
  // The editor and the compiler the runtime starts must not inherit the link.
  setFlag(descriptor, F_GETFD, F_SETFD, FD_CLOEXEC, true);
  adoption.socket = std::make_unique<DebugSocket>(descriptor);
  return adoption;
}

std::pair<std::unique_ptr<DebugSocket>, int> makeDebugSocketPair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {nullptr, -1};
  // Both ends start as close-on-exec and only this one loses the flag. The caller owns the
  // returned number; while its copy stays open, its own end will not see the link close when the
  // started program exits.
  setFlag(ends[1], F_GETFD, F_SETFD, FD_CLOEXEC, false);
  return {std::make_unique<DebugSocket>(ends[0]), ends[1]};
}

}  // namespace sorven::platform
