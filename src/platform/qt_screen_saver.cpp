/*
 * Asks the desktop's screen saver service over the D-Bus session bus to hold off, and later to
 * stop doing so.
 */
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include "platform/screen_saver.h"

namespace sorven::platform {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

}  // namespace

void ScreenSaverInhibitor::set(bool inhibit) {
  if (inhibit == inhibited()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface saver(kService, kPath, kService, bus);
  if (!saver.isValid()) return;
  if (inhibit) {
    QDBusReply<uint32_t> reply = saver.call("Inhibit", "sorven", "the game plays by itself");
    // The service names the hold by this number, and UnInhibit must give the same one back to end
    // it.
    if (reply.isValid()) cookie_ = reply.value();
    return;
  }
  saver.call("UnInhibit", *cookie_);
  cookie_.reset();
}

}  // namespace sorven::platform
