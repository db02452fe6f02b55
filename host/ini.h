// INI profile reading: the GetPrivateProfileString / GetPrivateProfileInt
// behaviour the platform and game rely on.
//
// File: lines of "[section]" and "key=value"; blank lines and lines starting
// with ';' are skipped; CR LF or LF line ends. Section and key names match
// ignoring case and surrounding blanks; the first section of a name and the
// first key of a name in it count. A value loses its surrounding blanks and
// one pair of matching quotes ("..." or '...'). The path is Windows-style
// and resolved with host::resolve_path. A missing file behaves as an empty
// one. Reading never changes the file.
#pragma once
#include <optional>
#include <string>
#include "host/types.h"

namespace host {

// The value of section/key, or nothing when the file, section or key is
// missing.
std::optional<std::string> profile_lookup(const std::string& path, const char* section, const char* key);

// GetPrivateProfileString: copies the value (or `def` when there is none; a
// null default is empty) into out, cut to out_size − 1 characters and
// zero-terminated; returns the characters copied. out_size 0 copies nothing.
u32 profile_get_string(const char* section, const char* key, const char* def, char* out, u32 out_size,
                       const std::string& path);

// GetPrivateProfileInt: `def` when the key is missing; otherwise the leading
// decimal integer of the value (an optional sign, then digits; "0x" starts a
// hexadecimal number), 0 when the value does not start with one.
i32 profile_get_int(const char* section, const char* key, i32 def, const std::string& path);

}  // namespace host
