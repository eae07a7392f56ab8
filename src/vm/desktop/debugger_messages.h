#pragma once
// The message numbers of the debugger link, shared by the runtime and the debuggers. The payload
// of each is described where the runtime handles it (debugger_session.cpp).

#include <cstdint>

namespace sorven::vm::debugger {

// The runtime to the debugger.
inline constexpr uint32_t kConnected = 0xA000;  // wParam: the runtime's window (its process id)
inline constexpr uint32_t kExited = 0xA001;
inline constexpr uint32_t kHandshake = 0xA002;  // the runtime waits for kAcknowledge
inline constexpr uint32_t kCopyData = 0x004A;   // WM_COPYDATA; lParam: the kind below

inline constexpr int32_t kBreakData = 0;     // 72 bytes: object name (64, zero-terminated), 4 unused, line
inline constexpr int32_t kVariableData = 1;  // the 16-byte variable record
inline constexpr int32_t kStringData = 2;    // a string's text with its zero byte
inline constexpr size_t kBreakDataSize = 72;
inline constexpr size_t kBreakNameSize = 64;

// The debugger to the runtime.
inline constexpr uint32_t kAcknowledge = 0xA003;
inline constexpr uint32_t kAddBreakpoint = 0xA004;     // wParam: object name hash, lParam: line
inline constexpr uint32_t kClearBreakpoints = 0xA005;
inline constexpr uint32_t kContinueOver = 0xA007;
inline constexpr uint32_t kContinueInto = 0xA008;
inline constexpr uint32_t kContinueOut = 0xA009;
inline constexpr uint32_t kContinue = 0xA00A;
inline constexpr uint32_t kQuit = 0xA00B;
inline constexpr uint32_t kRemoveBreakpoint = 0xA00C;  // wParam: object name hash, lParam: line
inline constexpr uint32_t kStepIntoAnyThread = 0xA00D;
inline constexpr uint32_t kSendVariable = 0xA00E;      // wParam: variable identifier
inline constexpr uint32_t kSendString = 0xA00F;        // wParam: string reference of a record
inline constexpr uint32_t kSendLocal = 0xA011;         // wParam: local slot of the current frame
inline constexpr uint32_t kLocalReference = 0xA012;    // wParam: local slot
inline constexpr uint32_t kVariableReference = 0xA013;  // wParam: variable identifier

inline constexpr int kMaxBreakpoints = 64;

}  // namespace sorven::vm::debugger
