/*
 * Drives the OK button, the copy handlers and the form set-up of Tfrm_getuserinfo with a toolkit
 * that records events, texts and focus, and with fake machine sources that log their reads. A test
 * types a name into edit_name, calls btn_okClick and checks the outcome together with what was
 * recorded. The order under test is confirmation, then name checks, then reading the machine, so a
 * refused name leaves the call log empty. A made code is checked by turning edt's text back into
 * identifier, "#*" and the name in the ANSI code page. Toolkit and sources must outlive the form,
 * which goes on using them after construction.
 */
#include "app/hard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/contacts.h"
#include "app/machine_code.h"
#include "app/texts.h"
#include "branding.h"
#include "machinecode/decrypt.h"
#include "tests/support/fake_sources.h"
#include "tests/support/recording_toolkit.h"
#include "text/ansi_string.h"
#include "text/codepage.h"

namespace mc {

// How a failed expectation shows an outcome.
void PrintTo(const OkOutcome& outcome, std::ostream* os) {
  // Only a refusal carries a second value, so it alone prints more than its name. Refusal kinds
  // that share an exit code look alike in a failure message.
  switch (outcome.end) {
    case OkOutcome::End::kDeclined: *os << "declined"; break;
    case OkOutcome::End::kCodeMade: *os << "code made"; break;
    case OkOutcome::End::kRefused:
      *os << "refused with exit code " << ExitCodeOf(outcome.refusal);
      break;
  }
}

namespace {

using test_support::FakeSources;
using test_support::RecordingToolkit;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Built in the shape the recording toolkit logs: the kind of box, its caption and its text, joined
// by colons. The tests compare whole strings, so a changed caption fails them as surely as a
// changed text.
const std::string kConfirm =
    "confirm:" + std::string(texts::kPromptCaption) + ":" + std::string(texts::kConfirmComputer);
const std::string kTooShort =
    "refusal:" + std::string(texts::kPromptCaption) + ":" + std::string(texts::kNameTooShort);

using test_support::DriveMachine;
using test_support::kDrivePrimary;
using test_support::kSecondary;

// googletest builds a new fixture for each TEST_F, so texts, events and the clipboard start fresh
// every time. Tests that loop over cases make their own toolkit, sources and form per case for the
// same reason.
class DialogTest : public ::testing::Test {
 protected:
  // The text that was scrambled into edt's machine code.
  std::string ScrambledText() {
    // Reverses the code with the key the dialog used, so that expectations can be written as
    // readable text and not as scrambled characters.
    return DecodeAndUnscramble(toolkit.texts[Control::edt], MachineCodeKey);
  }
  // Puts the name in the box first, because btn_okClick takes no argument and reads it through the
  // toolkit.
  OkOutcome PressOk(const std::string& name) {
    toolkit.texts[Control::edit_name] = name;
    return form.btn_okClick();
  }

  RecordingToolkit toolkit;
  FakeSources sources = DriveMachine();
  // Must stay below toolkit and sources: members are constructed in the order they are declared,
  // and the form is handed both. What a test changes in them later is still seen by the form.
  Tfrm_getuserinfo form{toolkit, sources};
};

// The empty name is deliberate: if the name were checked before the question, the outcome would be
// a refusal instead of a decline. Zero name reads and an empty call log show that the handler
// stops at the answer.
TEST_F(DialogTest, NoToTheConfirmationChangesNothingAndNeverReadsTheName) {
  toolkit.answerYes = false;
  EXPECT_EQ(PressOk(""), OkOutcome::Declined());
  EXPECT_THAT(toolkit.events, ElementsAre(kConfirm));
  EXPECT_EQ(toolkit.nameReads, 0);
  EXPECT_THAT(sources.calls, IsEmpty());
  EXPECT_EQ(toolkit.texts[Control::edt], "");
  EXPECT_THAT(toolkit.visible, ElementsAre(Control::Panel1));
}

// The same empty name as above, now with the question answered yes. The order of the two events
// proves that the question comes first, and the focus goes back to the name box so the user can
// type again.
TEST_F(DialogTest, AnEmptyNameIsConfirmedFirstThenRefused) {
  EXPECT_EQ(PressOk(""), OkOutcome::Refused(RefusalKind::kNameTooShort));
  EXPECT_THAT(toolkit.events, ElementsAre(kConfirm, kTooShort));
  EXPECT_EQ(toolkit.focus, Control::edit_name);
  EXPECT_THAT(sources.calls, IsEmpty());
  EXPECT_THAT(toolkit.visible, ElementsAre(Control::Panel1));
}

// The bytes are those of the ANSI code page, not of UTF-8. "张三" takes 6 bytes in UTF-8 but 4 in
// code page 936 and is refused; "张三a" takes 5 and "张三科" 6, and both pass. "  abcd  " is 8 bytes as
// typed but 4 once trimmed.
TEST(Dialog, NamesNeedFiveBytesAfterTrimming) {
  struct Case {
    std::string name;
    bool accepted;
  } cases[] = {
      {"abcd", false},       {"abcde", true},  {"  abcd  ", false},
      {"\tabcd\r\n", false}, {"张三科", true}, {"张三", false},
      {" 张三 ", false},     {"张三a", true},  {"ab cd", true},  // an inner space counts
  };
  for (const Case& c : cases) {
    RecordingToolkit toolkit;
    FakeSources sources = DriveMachine();
    Tfrm_getuserinfo form(toolkit, sources);
    toolkit.texts[Control::edit_name] = c.name;
    EXPECT_EQ(form.btn_okClick(),
              c.accepted ? OkOutcome::CodeMade() : OkOutcome::Refused(RefusalKind::kNameTooShort))
        << c.name;
  }
}

// In the row with the space, the identifier is the last ten characters of the serial,
// "12345678AB", and the first five of the model, "DISK ". A short primary such as "AB12" gives way
// to the secondary, while an empty serial and model lead to the fallback, which asks for the unit
// serial, the adapter and the processor in that order.
TEST(Dialog, ChoosesBetweenPrimaryAndSecondaryIdentifier) {
  struct Case {
    const char* what;
    std::string serial, model;
    bool special;
    std::string identifier;
    // The expected reads in order. The list is compared whole, so an additional read or a swapped
    // pair fails as well as a missing one.
    std::vector<std::string> calls;
  } cases[] = {
      {"primary", "WD-WCC4N1234567", "WDC WD10EZEX-08WN4A0", false, kDrivePrimary, {"drive0"}},
      // The primary is asked first even when the box is checked.
      {"check box",
       "WD-WCC4N1234567",
       "WDC WD10EZEX-08WN4A0",
       true,
       kSecondary,
       {"drive0", "processor", "adapter"}},
      {"short primary", "AB12", "", false, kSecondary, {"drive0", "processor", "adapter"}},
      // Trailing space kept: 15 characters, 14 after trimming.
      {"primary with a space", "XY12345678AB", "DISK 500GB", false, "12345678ABDISK ", {"drive0"}},
      {"no drive, no unit serial: fallback of 15",
       "",
       "",
       false,
       "0A1B2C3D4E5F06A",
       {"drive0", "unit0", "adapter", "processor"}},
  };
  for (const Case& c : cases) {
    RecordingToolkit toolkit;
    FakeSources sources = DriveMachine();
    sources.serial = c.serial;
    sources.model = c.model;
    // The box has to be checked before the click, since the handler makes its choice of identifier
    // during that call.
    if (c.special) toolkit.checked.insert(Control::chk_CM);
    Tfrm_getuserinfo form(toolkit, sources);
    toolkit.texts[Control::edit_name] = "abcde";
    ASSERT_EQ(form.btn_okClick(), OkOutcome::CodeMade()) << c.what;
    // The scrambled text is the identifier, the separator "#*" and the trimmed name. The name is
    // plain ASCII here, so it needs no conversion for the comparison.
    EXPECT_EQ(DecodeAndUnscramble(toolkit.texts[Control::edt], MachineCodeKey),
              c.identifier + "#*abcde")
        << c.what;
    EXPECT_EQ(sources.calls, c.calls) << c.what;
  }
}

// Sources left at their defaults supply nothing, so the primary is too short and the secondary
// shrinks to its bare "_". That is still accepted: the secondary is the last resort and has no
// minimum length of its own.
TEST(Dialog, UsesTheSecondaryAsItComesWhenEverySourceFails) {
  RecordingToolkit toolkit;
  FakeSources sources;
  Tfrm_getuserinfo form(toolkit, sources);
  toolkit.texts[Control::edit_name] = "abcde";
  ASSERT_EQ(form.btn_okClick(), OkOutcome::CodeMade());
  EXPECT_EQ(DecodeAndUnscramble(toolkit.texts[Control::edt], MachineCodeKey), "_#*abcde");
}

// The name holds the separator itself, so the scrambled text contains "#*" twice. The expected
// name goes through Utf8ToAnsi because the dialog scrambles code page bytes, not the UTF-8 that
// was typed.
TEST_F(DialogTest, TheNameIsTrimmedAndConvertedButNotEscaped) {
  ASSERT_EQ(PressOk("  张三#*科技 \t"), OkOutcome::CodeMade());
  EXPECT_EQ(ScrambledText(), kDrivePrimary + "#*" + Utf8ToAnsi("张三#*科技"));
}

// Success swaps Panel1 for Panel2 and leaves the code focused and selected. The event order
// matters: the message that the code was copied may come only after the clipboard was set.
TEST_F(DialogTest, ASuccessfulOkShowsSelectsAndCopiesTheCode) {
  ASSERT_EQ(PressOk("Example Ltd"), OkOutcome::CodeMade());
  const std::string code = toolkit.texts[Control::edt];
  EXPECT_FALSE(code.empty());
  EXPECT_THAT(toolkit.visible, ElementsAre(Control::Panel2));
  EXPECT_EQ(toolkit.focus, Control::edt);
  EXPECT_EQ(toolkit.selected, Control::edt);
  EXPECT_EQ(toolkit.clipboard, code);
  EXPECT_THAT(toolkit.events, ElementsAre(kConfirm, "clipboard:" + code,
                                          "info:" + std::string(texts::kCodeCopied)));
}

// Two characters of this name are missing from code page 936, and the message names just the
// first. The refusal comes before the machine is read, and edt stays empty.
TEST_F(DialogTest, ANameTheCodePageCannotHoldIsRefusedNamingTheCharacter) {
  EXPECT_EQ(PressOk("张三한국"), OkOutcome::Refused(RefusalKind::kNameNotEncodable));
  // An ASSERT, because the next line indexes the second event and must not run when there is none.
  ASSERT_EQ(toolkit.events.size(), 2u);
  EXPECT_EQ(toolkit.events[1], "refusal:" + std::string(texts::kPromptCaption) + ":" +
                                   texts::NameNotEncodable("한", "U+D55C", "936"));
  EXPECT_EQ(toolkit.focus, Control::edit_name);
  EXPECT_THAT(sources.calls, IsEmpty());
  EXPECT_EQ(toolkit.texts[Control::edt], "");
}

// What scripts and files hand over: control characters at the ends go with
// the trimming, one inside is refused, naming the character and where.
TEST_F(DialogTest, ANameWithAControlCharacterInsideIsRefused) {
  struct Case {
    std::string name;
    // Counted in characters from 1, after trimming. In "  张三科\x1B技 " the escape is number 4: the
    // two leading spaces do not count, and each Chinese character counts once whatever its byte
    // length. For "\r\n" the first of the pair is reported.
    std::size_t position;
    // Holds the character's name as well where there is one; U+0001 appears as the bare number. In
    // that row the literal is split after \x01 because d, e and f are hex digits and would
    // otherwise be read as part of the escape.
    const char* codePoint;
  } cases[] = {
      {"ab\ncd", 3, "U+000A LINE FEED"},
      {"ab\r\ncd", 3, "U+000D CARRIAGE RETURN"},
      {"abc\tdef", 4, "U+0009 CHARACTER TABULATION"},
      {"张三\x7F科技", 3, "U+007F DELETE"},
      {"  张三科\x1B技 ", 4, "U+001B ESCAPE"},
      {"abc\x01"
       "def",
       4, "U+0001"},
  };
  for (const Case& c : cases) {
    // Named apart from the fixture's toolkit and sources, which stay untouched for the check after
    // the loop.
    RecordingToolkit dialog;
    FakeSources machine = DriveMachine();
    Tfrm_getuserinfo form(dialog, machine);
    dialog.texts[Control::edit_name] = c.name;
    EXPECT_EQ(form.btn_okClick(), OkOutcome::Refused(RefusalKind::kNameHasControlCharacter))
        << c.name;
    EXPECT_THAT(dialog.events,
                ElementsAre(kConfirm, "refusal:" + std::string(texts::kPromptCaption) + ":" +
                                          texts::NameHasControlCharacter(c.position, c.codePoint)))
        << c.name;
    EXPECT_EQ(dialog.focus, Control::edit_name);
    EXPECT_THAT(machine.calls, IsEmpty()) << c.name;
  }
  // The same kinds of characters at the ends are no error: trimming takes them away before the
  // search for control characters, and "abcde" is left.
  EXPECT_EQ(PressOk("\t\r\nabcde\n"), OkOutcome::CodeMade());
  EXPECT_EQ(ScrambledText(), kDrivePrimary + "#*abcde");
}

// A name that shows nothing looks empty to the user and to the vendor: it
// is refused as too short, naming a character it is made of, whatever its
// byte count and whether the code page holds the characters or not.
TEST(Dialog, ANameMadeOnlyOfCharactersThatShowNothingIsTooShort) {
  // Three ideographic spaces make 6 bytes in code page 936, enough for the five-byte minimum, and
  // are still refused. The character named is the first that is not an ASCII space: U+200C for the
  // joiners, U+2003 for the mixed row. The byte order marks are named because two spaces precede
  // them, so none stands at the start.
  struct Case {
    const char* what;
    std::string name;
    std::string named;  // what the refusal names, empty for the plain box text
  } cases[] = {
      {"ideographic spaces", "\u3000\u3000\u3000", "U+3000 IDEOGRAPHIC SPACE"},
      {"zero width spaces", "\u200B\u200B\u200B\u200B\u200B\u200B", "U+200B ZERO WIDTH SPACE"},
      {"joiners", "\u200C\u200D\u2060\u200C\u200D", "U+200C ZERO WIDTH NON-JOINER"},
      {"no-break spaces", "\u00A0\u00A0\u00A0\u00A0\u00A0", "U+00A0 NO-BREAK SPACE"},
      {"a byte order mark within", "  \uFEFF\uFEFF\uFEFF", "U+FEFF ZERO WIDTH NO-BREAK SPACE"},
      {"mixed with ASCII spaces", "\u2003 \u2028 \u2029 \u202F \u205F \u1680", "U+2003 EM SPACE"},
      {"ASCII spaces alone", "      ", ""},
  };
  for (const Case& c : cases) {
    RecordingToolkit toolkit;
    FakeSources sources = DriveMachine();
    Tfrm_getuserinfo form(toolkit, sources);
    toolkit.texts[Control::edit_name] = c.name;
    EXPECT_EQ(form.btn_okClick(), OkOutcome::Refused(RefusalKind::kNameTooShort)) << c.what;
    // ASCII spaces are trimmed away and leave no character to name, so that row expects the plain
    // text for a short name.
    const std::string box =
        c.named.empty() ? std::string(texts::kNameTooShort) : texts::NameShowsNothing(c.named);
    EXPECT_THAT(toolkit.events,
                ElementsAre(kConfirm, "refusal:" + std::string(texts::kPromptCaption) + ":" + box))
        << c.what;
    EXPECT_THAT(sources.calls, IsEmpty()) << c.what;
  }
}

// Visible characters beside invisible ones make a name; one the code page
// lacks is named, not shown; a byte order mark at the start is what an
// editor wrote before the name, and goes.
TEST(Dialog, InvisibleCharactersBesideVisibleOnesAndTheByteOrderMark) {
  // The mark is dropped before the trimming, so the spaces behind it go too; with nothing but
  // spaces there, the result is an empty name and the plain refusal. The ideographic space after
  // "三" stays, since the trimming does not take it. The zero width space is reported with an empty
  // first argument, as there is nothing to show for it.
  struct Case {
    const char* what;
    std::string name;
    OkOutcome outcome;
    std::string scrambledName;  // in UTF-8; or the refusal's text
  } cases[] = {
      {"byte order mark", "\uFEFFabcde", OkOutcome::CodeMade(), "abcde"},
      {"byte order mark and spaces", "\uFEFF  张三科技 ", OkOutcome::CodeMade(), "张三科技"},
      {"ideographic spaces inside", "张\u3000三\u3000", OkOutcome::CodeMade(), "张\u3000三\u3000"},
      {"a zero width space inside", "张三\u200B科技",
       OkOutcome::Refused(RefusalKind::kNameNotEncodable),
       texts::NameNotEncodable("", "U+200B ZERO WIDTH SPACE", "936")},
      {"a byte order mark with only spaces after it", "\uFEFF   ",
       OkOutcome::Refused(RefusalKind::kNameTooShort), std::string(texts::kNameTooShort)},
  };
  for (const Case& c : cases) {
    RecordingToolkit toolkit;
    FakeSources sources = DriveMachine();
    Tfrm_getuserinfo form(toolkit, sources);
    toolkit.texts[Control::edit_name] = c.name;
    // Stops the whole test on a mismatch, because the branch below picks its check by the expected
    // outcome and would otherwise look at the wrong result.
    ASSERT_EQ(form.btn_okClick(), c.outcome) << c.what;
    if (c.outcome == OkOutcome::CodeMade()) {
      EXPECT_EQ(DecodeAndUnscramble(toolkit.texts[Control::edt], MachineCodeKey),
                kDrivePrimary + "#*" + Utf8ToAnsi(c.scrambledName))
          << c.what;
    } else {
      EXPECT_THAT(toolkit.events,
                  ElementsAre(kConfirm, "refusal:" + std::string(texts::kPromptCaption) + ":" +
                                            c.scrambledName))
          << c.what;
    }
  }
}

// One limit for every front end, counted in code page 936 after trimming.
TEST(Dialog, NamesHaveAtMostTheLimitInTheCodePageAfterTrimming) {
  constexpr std::size_t kLimit = kMaximumNameBytes;
  std::string chineseAtTheLimit;
  // Each 张 is 2 bytes in code page 936 and 3 in UTF-8, so half the limit in characters fills it
  // exactly. At 1.5 MiB of UTF-8 that is 524,288 characters, or 1 MiB in the code page. A limit
  // counted in UTF-8 would wrongly refuse this name, and one more "a" puts it a single byte over.
  for (std::size_t i = 0; i < kLimit / 2; ++i) chineseAtTheLimit += "张";
  struct Case {
    const char* what;
    std::string name;
    bool accepted;
  } cases[] = {
      {"ASCII at the limit", std::string(kLimit, 'a'), true},
      {"ASCII one over", std::string(kLimit + 1, 'a'), false},
      {"spaces around do not count", "   " + std::string(kLimit, 'a') + "\t ", true},
      {"Chinese at the limit: 1.5 MiB of UTF-8", chineseAtTheLimit, true},
      {"Chinese one over", chineseAtTheLimit + "a", false},
      {"far over, not converted", std::string(3 * kLimit, 'a'), false},
  };
  for (const Case& c : cases) {
    RecordingToolkit toolkit;
    FakeSources sources = DriveMachine();
    Tfrm_getuserinfo form(toolkit, sources);
    toolkit.texts[Control::edit_name] = c.name;
    const OkOutcome outcome = form.btn_okClick();
    if (c.accepted) {
      ASSERT_EQ(outcome, OkOutcome::CodeMade()) << c.what;
      // Compares lengths, so a failure prints two numbers and not megabytes of text. The 2 stands
      // for the "#*" between identifier and name, and the name is trimmed before conversion, as in
      // the dialog.
      EXPECT_EQ(DecodeAndUnscramble(toolkit.texts[Control::edt], MachineCodeKey).size(),
                kDrivePrimary.size() + 2 + Utf8ToAnsi(Trim(c.name)).size())
          << c.what;
    } else {
      EXPECT_EQ(outcome, OkOutcome::Refused(RefusalKind::kNameTooLong)) << c.what;
      EXPECT_THAT(toolkit.events,
                  ElementsAre(kConfirm, "refusal:" + std::string(texts::kPromptCaption) + ":" +
                                            texts::NameTooLong(kLimit)))
          << c.what;
      // The length is checked before the machine is asked, so an overlong name costs no reads.
      EXPECT_THAT(sources.calls, IsEmpty()) << c.what;
      EXPECT_EQ(toolkit.texts[Control::edt], "") << c.what;
    }
  }
}

// The drive's shortfall ends the attempt when the primary identifier is wanted. The reason given
// by the sources reaches the user inside the message, and neither edt nor the clipboard receives a
// code.
TEST_F(DialogTest, AnIdentifierThatNeedsMissingRightsMakesNoCode) {
  sources.rightsShortfall = "no rights to /dev/sda for ATA IDENTIFY (run as root)";
  EXPECT_EQ(PressOk("abcde"), OkOutcome::Refused(RefusalKind::kRightsMissing));
  ASSERT_EQ(toolkit.events.size(), 2u);
  EXPECT_EQ(toolkit.events[1],
            "refusal:" + std::string(texts::kPromptCaption) + ":" +
                texts::RightsMissing("no rights to /dev/sda for ATA IDENTIFY (run as root)"));
  EXPECT_EQ(toolkit.texts[Control::edt], "");
  EXPECT_EQ(toolkit.clipboard, "");
  EXPECT_THAT(toolkit.visible, ElementsAre(Control::Panel1));
}

TEST_F(DialogTest, WithTheCheckBoxSetTheDrivesMissingRightsDoNotStopTheCode) {
  // The secondary identifier needs no drive: the primary is still asked
  // first, but what it could not read plays no part.
  sources.rightsShortfall = "no rights to /dev/sda for ATA IDENTIFY (run as root)";
  toolkit.checked.insert(Control::chk_CM);
  ASSERT_EQ(PressOk("abcde"), OkOutcome::CodeMade());
  EXPECT_EQ(ScrambledText(), kSecondary + "#*abcde");
  // The drive is still in the log although its result goes unused; the identifier itself comes
  // from the processor and the adapter.
  EXPECT_EQ(sources.calls, (std::vector<std::string>{"drive0", "processor", "adapter"}));
  EXPECT_EQ(toolkit.clipboard, toolkit.texts[Control::edt]);
}

// A process that sees no disk and no adapter (a chroot, a container
// without /sys) would make a code from the processor alone, the same on
// every machine with that processor: it is refused, with or without the
// check box, and before the other refusals, which would not help.
TEST_F(DialogTest, AMachineOutOfSightMakesNoCode) {
  const std::string why = "no physical drive 0 (no whole disk backed by a device in /sys/block)";
  // The check box normally gets past the drive's missing rights, as the test before this one
  // shows, but it does not help here.
  for (const bool checked : {false, true}) {
    RecordingToolkit dialog;
    FakeSources machine;
    machine.processor = test_support::kProcessor;
    // All three reasons are set at once, so the outcome depends purely on which is checked first.
    machine.machineOutOfSight = why;
    machine.rightsShortfall = "no rights to /dev/sda";
    machine.processorShortfall = "it may run on processors 1 only";
    if (checked) dialog.checked.insert(Control::chk_CM);
    Tfrm_getuserinfo form(dialog, machine);
    dialog.texts[Control::edit_name] = "abcde";
    EXPECT_EQ(form.btn_okClick(), OkOutcome::Refused(RefusalKind::kMachineNotVisible)) << checked;
    EXPECT_THAT(dialog.events,
                ElementsAre(kConfirm, "refusal:" + std::string(texts::kPromptCaption) + ":" +
                                          texts::MachineNotVisible(why)))
        << checked;
    EXPECT_EQ(dialog.texts[Control::edt], "");
    EXPECT_EQ(dialog.clipboard, "");
  }
}

// P is read on processor 0; a process kept off it reads none, and a code
// made without it would differ from the code made elsewhere.
TEST_F(DialogTest, AProcessor0OutOfReachStopsOnlyTheCodesThatRestOnP) {
  const std::string why = "it may run on processors 1 only";
  const std::string refusal =
      "refusal:" + std::string(texts::kPromptCaption) + ":" + texts::ProcessorOutOfReach(why);
  // The fallback holds 15 characters: the unit serial, then the adapter, then as much of P as
  // fits. "ABC" and the adapter's 12 fill it, so P is not needed and the code is made. "AB" gives
  // 14, the last place would come from P, and the code is refused. With no adapter either, the
  // choice falls to the secondary, which contains P.
  struct Case {
    const char* what;
    std::string serial, unitSerial, adapter;
    bool checked;
    OkOutcome outcome;
  } cases[] = {
      {"primary from the drive: P is not read", "WD-WCC4N1234567", "", test_support::kAdapter,
       false, OkOutcome::CodeMade()},
      {"the check box: the secondary rests on P", "WD-WCC4N1234567", "", test_support::kAdapter,
       true, OkOutcome::Refused(RefusalKind::kProcessorOutOfReach)},
      {"fallback with room for P", "", "", test_support::kAdapter, false,
       OkOutcome::Refused(RefusalKind::kProcessorOutOfReach)},
      {"fallback already full without P", "", "ABC", test_support::kAdapter, false,
       OkOutcome::CodeMade()},
      {"fallback one short of full without P", "", "AB", test_support::kAdapter, false,
       OkOutcome::Refused(RefusalKind::kProcessorOutOfReach)},
      {"primary too short: the secondary rests on P", "", "", "", false,
       OkOutcome::Refused(RefusalKind::kProcessorOutOfReach)},
  };
  for (const Case& c : cases) {
    RecordingToolkit dialog;
    FakeSources machine = DriveMachine();
    machine.serial = c.serial;
    // A row without a serial stands for a machine without a drive. A model left behind would still
    // supply part of a primary, and the fallback would not be tried.
    if (c.serial.empty()) machine.model.clear();
    machine.unitSerial = c.unitSerial;
    machine.adapter = c.adapter;
    machine.processor.clear();  // what a process kept off processor 0 reads
    machine.processorShortfall = why;
    if (c.checked) dialog.checked.insert(Control::chk_CM);
    Tfrm_getuserinfo form(dialog, machine);
    dialog.texts[Control::edit_name] = "abcde";
    EXPECT_EQ(form.btn_okClick(), c.outcome) << c.what;
    if (c.outcome == OkOutcome::CodeMade()) {
      // Asks just that a code exists; which identifier goes into it is checked in the tests above.
      EXPECT_NE(dialog.texts[Control::edt], "") << c.what;
    } else {
      EXPECT_THAT(dialog.events, ElementsAre(kConfirm, refusal)) << c.what;
      EXPECT_EQ(dialog.texts[Control::edt], "") << c.what;
      EXPECT_EQ(dialog.clipboard, "") << c.what;
    }
  }
}

// The code is taken from its box, here filled by hand without pressing OK. The e-mail address
// comes from the contact setting, so text typed over Edit1 never reaches the clipboard.
TEST_F(DialogTest, CopyHandlersCopyTheirSettingWholeAndSaySo) {
  toolkit.texts[Control::edt] = "hJ2YkB";
  toolkit.texts[Control::Edit1] = "typed over";  // the setting is copied, not the box
  form.edtDblClick();
  form.Edit1DblClick();
  form.Label4DblClick();
  form.Label5DblClick();
  // Adds no event: the eight expected below are two each from the four handlers before it.
  form.Label1DblClick();
  EXPECT_THAT(toolkit.events,
              ElementsAre("clipboard:hJ2YkB", "info:机器码已复制到剪贴板",
                          "clipboard:" + std::string(ContactEmailAddress),
                          "info:邮箱号已复制到剪贴板", "clipboard:" + std::string(ContactQQNumber),
                          "info:QQ号码已复制到剪贴板，验证" + std::string(ContactVerifyWord),
                          "clipboard:" + std::string(ContactMessengerAccount),
                          "info:微信/旺旺 号码已复制到剪贴板"));
}

TEST_F(DialogTest, AClipboardThatCannotBeSetIsSaidNotCopied) {
  // After OK: the code made, shown and selected as ever, with the box that
  // says it is not on the clipboard and how to copy it by hand.
  toolkit.clipboardWorks = false;
  // A failed copy does not change the outcome: the code exists and is on the screen, so OK still
  // reports it as made.
  ASSERT_EQ(PressOk("abcde"), OkOutcome::CodeMade());
  const std::string code = toolkit.texts[Control::edt];
  EXPECT_THAT(toolkit.events, ElementsAre(kConfirm, "clipboard failed:" + code,
                                          "info:" + std::string(texts::kCodeNotCopied)));
  EXPECT_EQ(toolkit.focus, Control::edt);
  EXPECT_EQ(toolkit.selected, Control::edt);
  EXPECT_THAT(toolkit.visible, ElementsAre(Control::Panel2));
  EXPECT_EQ(toolkit.clipboard, "");

  // Each double click: the contact itself in the box, to write down.
  struct Case {
    const char* what;
    // A pointer to member, so that one loop can call each handler on the same form.
    void (Tfrm_getuserinfo::*handler)();
    std::string copied;
    std::vector<std::string> told;  // what the box must hold
  } cases[] = {
      {"edt", &Tfrm_getuserinfo::edtDblClick, code, {"机器码未能复制到剪贴板"}},
      {"Label4",
       &Tfrm_getuserinfo::Label4DblClick,
       std::string(ContactQQNumber),
       {"QQ号码未能复制到剪贴板", std::string(ContactQQNumber), std::string(ContactVerifyWord)}},
      {"Label5",
       &Tfrm_getuserinfo::Label5DblClick,
       std::string(ContactMessengerAccount),
       {"微信/旺旺 号码未能复制到剪贴板", std::string(ContactMessengerAccount)}},
      {"Edit1",
       &Tfrm_getuserinfo::Edit1DblClick,
       std::string(ContactEmailAddress),
       {"邮箱号未能复制到剪贴板", std::string(ContactEmailAddress)}},
  };
  for (const Case& c : cases) {
    // Without this the events of the OK press and of earlier handlers would stay in front, and the
    // indexes 0 and 1 would point at them.
    toolkit.events.clear();
    (form.*c.handler)();
    ASSERT_EQ(toolkit.events.size(), 2u) << c.what;
    EXPECT_EQ(toolkit.events[0], "clipboard failed:" + c.copied) << c.what;
    EXPECT_THAT(toolkit.events[1], ::testing::StartsWith("info:")) << c.what;
    // "已复制" is the wording of the success messages. The failure texts say "未能复制", which does not
    // contain it, so this catches a handler that reports success after a failed copy.
    EXPECT_THAT(toolkit.events[1], ::testing::Not(::testing::HasSubstr("已复制"))) << c.what;
    for (const std::string& part : c.told) {
      EXPECT_THAT(toolkit.events[1], ::testing::HasSubstr(part)) << c.what;
    }
  }
}

// The pause is in milliseconds, 30000 for thirty seconds. Two presses must count two windows, so a
// handler that reused the window already open would fail here.
TEST_F(DialogTest, FormCreateKeepsHintsUpThirtySecondsAndEachQrPressOpensAWindow) {
  form.FormCreate();
  EXPECT_EQ(toolkit.hintHidePause, 30000);
  form.Button1Click();
  form.Button1Click();
  EXPECT_EQ(toolkit.qrCodeWindows, 2);
}

}  // namespace
}  // namespace mc
