// The vendor's contacts that the result panel shows and a double-click
// copies, all ASCII: branding.cmake's settings, checked at configure. A
// program takes them from the contacts it links (machinecode_contacts in
// app/CMakeLists.txt), so that a build with other contacts compiles
// nothing of the dialog again.
#pragma once

#include <string_view>

namespace mc {

extern const std::string_view ContactQQNumber;
extern const std::string_view ContactMessengerAccount;
extern const std::string_view ContactEmailAddress;
extern const std::string_view ContactVerifyWord;

}  // namespace mc
