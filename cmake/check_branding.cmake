# Checks the settings of branding.cmake: a malformed value stops with a
# message naming the setting, a contact longer than the result panel has
# room for gets a warning. Sets BRANDING_MACHINE_CODE_KEY,
# BRANDING_KEY_STREAM_MULTIPLIER and BRANDING_KEY_STREAM_ADDEND (the decimal
# forms) and, when BRANDING_HEADER names a file, writes branding.h there.
#
# Included by the configure, after branding.cmake. It also runs alone, so the
# checks can be tried without configuring the project:
#   cmake -DCONTACT_QQ_NUMBER=123 [-DBRANDING_HEADER=out/branding.h] -P cmake/check_branding.cmake
# takes the settings not given from branding.cmake.
if(CMAKE_SCRIPT_MODE_FILE)
  # A setting given with -D is already defined: branding.cmake's cache
  # defaults fill in only the others.
  include("${CMAKE_CURRENT_LIST_DIR}/../branding.cmake")
endif()

function(_branding_fail setting value why)
  message(FATAL_ERROR "branding: ${setting} = \"${value}\" ${why}")
endfunction()

# A 16-bit unsigned value, decimal or 0x hex; the result is its decimal form.
function(_branding_uint16 setting out)
  set(value "${${setting}}")
  if(NOT value MATCHES "^(0[xX][0-9a-fA-F]+|[0-9]+)$")
    _branding_fail(${setting} "${value}" "is not a decimal or 0x hex number")
  endif()
  # Leading zeros aside, more than 5 decimal or 4 hex digits is out of range;
  # checking the length first keeps math() from overflowing.
  string(REGEX REPLACE "^0[xX]" "" digits "${value}")
  string(REGEX REPLACE "^0+" "" digits "${digits}")
  string(LENGTH "${digits}" ndigits)
  if(ndigits GREATER 5 OR (value MATCHES "^0[xX]" AND ndigits GREATER 4))
    _branding_fail(${setting} "${value}" "is out of range (0 to 65535)")
  endif()
  math(EXPR decimal "${value}" OUTPUT_FORMAT DECIMAL)
  if(decimal GREATER 65535)
    _branding_fail(${setting} "${value}" "is out of range (0 to 65535)")
  endif()
  set(${out} ${decimal} PARENT_SCOPE)
endfunction()

function(_branding_text setting pattern why)
  if(NOT "${${setting}}" MATCHES "${pattern}")
    _branding_fail(${setting} "${${setting}}" "${why}")
  endif()
endfunction()

_branding_uint16(MACHINE_CODE_KEY      BRANDING_MACHINE_CODE_KEY)
_branding_uint16(KEY_STREAM_MULTIPLIER BRANDING_KEY_STREAM_MULTIPLIER)
_branding_uint16(KEY_STREAM_ADDEND     BRANDING_KEY_STREAM_ADDEND)

math(EXPR _multiplier_parity "${BRANDING_KEY_STREAM_MULTIPLIER} % 2")
if(_multiplier_parity EQUAL 0)
  message(WARNING "branding: KEY_STREAM_MULTIPLIER is even: different registers "
                  "collapse into one state and the key stream loses strength")
endif()

_branding_text(CONTACT_QQ_NUMBER "^[0-9]+$" "must be digits only")
_branding_text(CONTACT_MESSENGER_ACCOUNT "^[!#-[^-~]+$"
               "must be printable ASCII without spaces, quotes, backslashes or ']'")
_branding_text(CONTACT_EMAIL_ADDRESS "^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"
               "is not an e-mail address (ASCII local part @ dotted domain)")
_branding_text(CONTACT_VERIFY_WORD "^[0-9][0-9][0-9][0-9]$" "must be exactly 4 digits")
# Whether the point lies on the curve is for the library to see: a key off
# it makes checking unavailable, with that reason.
string(REPEAT "[0-9A-Fa-f]" 128 _coordinates)
_branding_text(REGISTRATION_PUBLIC_KEY "^(04${_coordinates})?$"
               "is not a public key as machinecode-issue keygen prints it (04 and 128 hex digits)")
string(TOLOWER "${REGISTRATION_PUBLIC_KEY}" BRANDING_REGISTRATION_PUBLIC_KEY)

# The signing settings' form; the certificate itself, and its password, are
# checked by scripts/package before it builds anything.
_branding_text(CODE_SIGNING_URL "^(https?://[!#-~]+)?$"
               "is not an http:// or https:// address (ASCII, no spaces)")
_branding_text(CODE_SIGNING_TIMESTAMP_URL "^(https?://[!#-~]+)?$"
               "is not an http:// or https:// address (ASCII, no spaces)")
_branding_text(CODE_SIGNING_NESTED_SHA1 "^(ON|OFF|TRUE|FALSE|YES|NO|1|0|on|off|true|false|yes|no)?$"
               "is not ON or OFF")

# The result panel's labels grow to fit their captions, in 宋体 at 14 px:
# 7 pixels an ASCII character. Past the room below, a label runs under the
# control to its right (Label4 at 26 under Label5 at 190, after "QQ：" of
# 28 pixels; Label5 at 190 under Button1 at 365, after " 微信/旺旺：" of 84).
function(_branding_room setting room what)
  string(LENGTH "${${setting}}" length)
  if(length GREATER room)
    message(WARNING "branding: ${setting} = \"${${setting}}\" has ${length} characters: "
                    "${what}; there is room for ${room}")
  endif()
endfunction()
_branding_room(CONTACT_QQ_NUMBER 19 "Label4 runs under Label5 in the result panel")
_branding_room(CONTACT_MESSENGER_ACCOUNT 13 "Label5 runs under Button1 in the result panel")

if(BRANDING_HEADER)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/branding.h.in" "${BRANDING_HEADER}" @ONLY)
endif()
