#pragma once
// Desktop services: the default handler for links, the user's folders and the system locale.

#include <filesystem>
#include <string>

namespace sorven::platform {

// Opens an http or https address with the desktop's default handler. Anything else (another
// scheme, an address that does not parse) is refused. `utf8Url` is UTF-8.
bool openWebAddress(const std::string& utf8Url);

// Opens an existing local file (a help file, the debug log) with the desktop's handler for it.
bool openDocument(const std::filesystem::path& file);

// The desktop's wallpaper through the desktop's own setting (GNOME and the desktops built on it,
// KDE Plasma, XFCE). `style` 1 tiles, 2 stretches, anything else centres. Result: 0 set, 1 the
// file is not there, 2 the desktop's tool failed or is missing, 3 no desktop whose setting is
// known (XDG_CURRENT_DESKTOP).
int setDesktopWallpaper(const std::filesystem::path& file, int style);

// The user's desktop folder as a UTF-8 path, "" when there is none.
std::string desktopFolder();
// The user's documents folder as a UTF-8 path, whether or not it exists yet.
std::string documentsFolder();
// $XDG_DATA_HOME (~/.local/share) as a UTF-8 path.
std::string dataHome();
// The folder for the user's runtime files (sockets, locks), else the temporary folder.
std::string runtimeFolder();

// The Windows locale identifier of a locale named like "ja_JP" (0x0411); the language's
// default sublanguage when the territory is unknown, and 0x0409 (en-US) for unknown languages.
int localeIdOf(const std::string& localeName);
// The identifier of the system locale.
int systemLocaleId();

}  // namespace sorven::platform
