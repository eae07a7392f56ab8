#pragma once
// The debugger link's transport: a local stream socket that the debugger makes as a connected
// pair, keeping one end and handing the other to the runtime it starts (`/DEBUG:<descriptor>`).
// Nothing listens on an address, and the runtime takes the end only from the process that
// started it. Each frame carries one window message of the link.
//
// Wire form, little-endian: kind, message, wParam, lParam and the data length (five 32-bit
// words), then the data bytes (the copied data of WM_COPYDATA). Every message the debugger
// sends is answered by one result frame, as a sent window message returns its result.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace sorven::platform {

struct DebugFrame {
  enum class Kind : uint32_t { Message = 0, Result = 1 };
  Kind kind = Kind::Message;
  uint32_t message = 0;  // a result frame: the message it answers
  uint32_t wParam = 0;
  int32_t lParam = 0;    // a result frame: the result
  std::string data;

  static DebugFrame of(uint32_t message, uint32_t wParam = 0, int32_t lParam = 0, std::string data = {}) {
    return {Kind::Message, message, wParam, lParam, std::move(data)};
  }
  static DebugFrame resultOf(uint32_t message, int32_t result) { return {Kind::Result, message, 0, result, {}}; }
};

class DebugSocket {
 public:
  static constexpr size_t kMaxData = 16u << 20;  // a longer frame is a broken peer

  explicit DebugSocket(int descriptor);  // takes the descriptor over
  ~DebugSocket();
  DebugSocket(const DebugSocket&) = delete;
  DebugSocket& operator=(const DebugSocket&) = delete;

  // False once the peer has gone or sent something that is no frame; the socket is closed then.
  bool open() const { return fd_ >= 0; }
  bool send(const DebugFrame& frame);
  // The next frame, waiting up to `timeoutMs` (negative: without limit); nothing when none
  // came in time or the link closed.
  std::optional<DebugFrame> receive(int timeoutMs);
  void close();
  int descriptor() const { return fd_; }

 private:
  std::optional<DebugFrame> takeBuffered();
  int fd_;
  std::string in_;  // bytes received and not yet a whole frame
};

// The runtime's end: `descriptor` is taken when it is a local stream socket whose peer is the
// process that started this one, running as the same user. Otherwise `refusal` says why, and a
// refused socket is closed (the peer sees the link end).
struct DebugSocketAdoption {
  std::unique_ptr<DebugSocket> socket;
  std::string refusal;
};
DebugSocketAdoption adoptDebugSocket(int descriptor);

// The debugger's side: its own end, and the descriptor of the other end, which alone is
// inherited by a program it starts.
std::pair<std::unique_ptr<DebugSocket>, int> makeDebugSocketPair();

}  // namespace sorven::platform
