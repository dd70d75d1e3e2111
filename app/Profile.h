// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The settings profile: integers under keys in sections of an INI file in the user's config
// folder (Quavon/quavon.ini below $XDG_CONFIG_HOME, or ~/.config). A link to a regular file is
// followed, and kept when the profile is saved. Anything else at that path (a FIFO, a device, a
// folder, directly or through links) counts as no profile, giving the defaults, and is never
// written; the program says so once on stderr.

struct HeldProfile;

// Where the profile is.
QString profilePath();

// While one lives, every read and write below shares its open profile: the file is read once,
// when it is made, and written once, when it goes, in one step. Without one, each call opens
// the profile by itself. Opening a second while one lives changes nothing.
class OpenProfile {
  public:
    OpenProfile();
    ~OpenProfile();
    OpenProfile(const OpenProfile&) = delete;
    OpenProfile& operator=(const OpenProfile&) = delete;

  private:
    HeldProfile* held_ = nullptr;
};

// The integer under the key, taken as unsigned 32-bit; the default when the profile, the section
// or the key is missing, or the stored text is not a 32-bit integer.
uint32_t readProfileInt(const QString& section, const QString& key, uint32_t defaultValue);

// Whether the profile holds the key, whatever its value.
bool profileHasKey(const QString& section, const QString& key);

// Stores a signed 32-bit integer under the key. Failures are not reported.
void writeProfileInt(const QString& section, const QString& key, int32_t value);

// A text under the key, such as a folder's path; empty when missing or not one text.
QString readProfileString(const QString& section, const QString& key);
void writeProfileString(const QString& section, const QString& key, const QString& value);

// A stored text as readProfileInt takes it: a decimal integer from -2147483648 to 4294967295,
// negative ones wrapped into unsigned 32 bits ("-5" is 4294967291).
std::optional<uint32_t> parseProfileInt(const QString& text);
