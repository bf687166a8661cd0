// The Qt window program's two windows, driven through their real widgets on
// Qt's offscreen platform: keys and clicks in, and what the widgets, the
// message boxes and the clipboard then show read back from them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/contacts.h"
#include "app/machine_code.h"
#include "app/qt/main_window.h"
#include "app/qt/qr_code_window.h"
#include "branding.h"
#include "issuer/decoded_code.h"
#include "qrcode/zbar/qr_symbols.h"
#include "tests/support/expected_code.h"
#include "tests/support/fake_sources.h"
#include "text/codepage.h"

namespace mc::qt {
namespace {

using test_support::MachineCodeFor;
using ::testing::HasSubstr;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// What a message box showed when it came up.
struct BoxSeen {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  bool hasOwner = false;
  bool applicationModal = false;
};

// Answers the message boxes the window opens, in order, with the buttons
// given, and records each; a box beyond the answers is answered with its
// escape button and fails the test.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers)
      : answers_(std::move(answers)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  const std::vector<BoxSeen>& seen() const { return seen_; }
  bool AllAnswered() const { return answers_.empty(); }

 private:
  void Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible() || box == answering_) continue;
      answering_ = box;
      BoxSeen seen{
          box->windowTitle(),
          box->text(),
          box->icon(),
          box->standardButtons(),
          box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
          box->parentWidget() != nullptr,
          box->windowModality() == Qt::ApplicationModal};
      seen_.push_back(seen);
      QMessageBox::StandardButton answer = QMessageBox::NoButton;
      if (answers_.empty()) {
        ADD_FAILURE() << "unexpected box: " << box->text().toStdString();
      } else {
        answer = answers_.front();
        answers_.pop_front();
      }
      QAbstractButton* button =
          answer == QMessageBox::NoButton ? box->escapeButton() : box->button(answer);
      if (button == nullptr) {
        ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
        box->reject();
      } else {
        button->click();
      }
      return;
    }
    answering_ = nullptr;
  }

  std::deque<QMessageBox::StandardButton> answers_;
  std::vector<BoxSeen> seen_;
  QTimer timer_;
  QMessageBox* answering_ = nullptr;
};

test_support::FakeSources DiskMachine() {
  test_support::FakeSources sources;
  sources.serial = "XY12345678AB";
  sources.model = "DISK 500GB";
  sources.adapter = test_support::kAdapter;
  sources.processor = test_support::kProcessor;
  return sources;
}

constexpr const char* kPrimary = "12345678ABDISK ";
constexpr const char* kSecondary = "36A92187BAE3BEBB_0A1B2C3D4E5F";

class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window_.Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  template <typename T = QWidget>
  T* Widget(const char* name) {
    T* widget = window_.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Types `text` into the focused widget, a character at a time, as the
  // keyboard of an input method would deliver Chinese.
  void Type(const QString& text) {
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
    }
  }

  // Enter in the name box, with the boxes it opens answered.
  std::vector<BoxSeen> PressEnter(std::deque<QMessageBox::StandardButton> answers) {
    BoxAnswerer answerer(std::move(answers));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The window is given back the keyboard when the last box closes.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    EXPECT_TRUE(answerer.AllAnswered());
    return answerer.seen();
  }

  test_support::FakeSources sources_ = DiskMachine();
  MainWindow window_{sources_};
};

TEST_F(QtWindowTest, TheWindowShowsThePlacesFontsAndTextsOfTheDialog) {
  EXPECT_EQ(window_.windowTitle(), Q("生成机器码(岚川软件)"));
  // Auto-size: Panel1 alone.
  EXPECT_EQ(window_.size(), QSize(515, 140));
  EXPECT_FALSE(window_.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window_.minimumSize(), window_.maximumSize());

  struct Place {
    const char* name;
    QRect geometry;
  } places[] = {
      {"Panel1", {0, 0, 515, 140}},   {"edit_name", {48, 76, 212, 22}},
      {"btn_ok", {286, 70, 70, 29}},  {"chk_CM", {401, 75, 79, 17}},
      {"Edit1", {196, 18, 140, 13}},  {"edt", {24, 64, 471, 24}},
      {"Button1", {365, 22, 96, 31}},
  };
  for (const Place& p : places) EXPECT_EQ(Widget(p.name)->geometry(), p.geometry) << p.name;
  // Labels start at their place and are at least as large, and large
  // enough for their captions.
  struct LabelPlace {
    const char* name;
    QRect least;
    const char* caption;
  } labels[] = {
      {"Label1",
       {20, 13, 476, 42},
       "请输入您欲注册的名字(不少于5个字符,不要太长)：\n\n"
       "(单位、姓名全称、简称、拼音、手机、邮箱等此信息会在软件的关于中显示)"},
      {"Label2", {26, 18, 154, 14}, "请复制下列内容发送到："},
      {"Label3",
       {26, 100, 364, 28},
       "注意：由此机器码返回的注册码只能在本机器上注册成功！\n"
       "\u3000\u3000\u3000请确定此机器是您最终要用的机器。"},
  };
  for (const LabelPlace& l : labels) {
    auto* label = Widget<QLabel>(l.name);
    EXPECT_EQ(label->text(), Q(l.caption)) << l.name;
    EXPECT_EQ(label->pos(), l.least.topLeft()) << l.name;
    EXPECT_GE(label->width(), l.least.width()) << l.name;
    EXPECT_GE(label->height(), l.least.height()) << l.name;
    EXPECT_GE(label->width(), label->sizeHint().width()) << l.name;
    EXPECT_GE(label->height(), label->sizeHint().height()) << l.name;
  }
  EXPECT_EQ(Widget<QLabel>("Label4")->text(),
            Q("QQ：") + QString::fromUtf8(ContactQQNumber.data()));
  EXPECT_EQ(Widget<QLabel>("Label5")->text(),
            Q(" 微信/旺旺：") + QString::fromUtf8(ContactMessengerAccount.data()));
  EXPECT_EQ(Widget<QPushButton>("btn_ok")->text(), Q("确定"));
  EXPECT_EQ(Widget<QCheckBox>("chk_CM")->text(), Q("特殊处理"));
  EXPECT_FALSE(Widget<QCheckBox>("chk_CM")->isChecked());
  EXPECT_EQ(Widget<QPushButton>("Button1")->text(), Q("生成二维码"));
  EXPECT_EQ(Widget<QLineEdit>("Edit1")->text(), QString::fromUtf8(ContactEmailAddress.data()));

  // 宋体 14 px, or a font for Chinese of that size; edt's 仿宋 16 px.
  for (const char* name : {"Label1", "edit_name", "btn_ok", "Label3", "Label4", "Button1", "edt"}) {
    const QFontInfo font(Widget(name)->font());
    EXPECT_EQ(font.pixelSize(), std::string(name) == "edt" ? 16 : 14) << name;
    EXPECT_TRUE(
        QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::SimplifiedChinese))
        << name << ": " << font.family().toStdString();
  }
  EXPECT_EQ(Widget("Label3")->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
  EXPECT_EQ(Widget("Label2")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(Widget("edt")->palette().color(QPalette::Base), QColor(0xFF, 0xFB, 0xF0));
  EXPECT_TRUE(Widget<QLineEdit>("edt")->isReadOnly());
  EXPECT_FALSE(Widget<QLineEdit>("Edit1")->hasFrame());
  EXPECT_FALSE(Widget<QLineEdit>("Edit1")->isReadOnly());

  // The hints, each up to 30 s.
  for (const char* name : {"Edit1", "Label4", "Label5", "edt"}) {
    EXPECT_EQ(Widget(name)->toolTip(), Q("双击复制")) << name;
    EXPECT_EQ(Widget(name)->toolTipDuration(), 30000) << name;
  }
  EXPECT_EQ(Widget("Button1")->toolTip(),
            Q("如果您不方便将机器码内容复制直接发给我，可生成二维码后拍照给我"));
  EXPECT_EQ(Widget("Label1")->toolTip(), QString());

  // Panel1 shows, Panel2 does not; the focus is on the name box, and Tab
  // goes on to the OK button and the check box.
  EXPECT_TRUE(Widget("Panel1")->isVisible());
  EXPECT_FALSE(Widget("Panel2")->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Widget("edit_name"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Widget("btn_ok"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Widget("chk_CM"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Widget("edit_name"));
}

TEST_F(QtWindowTest, OkAsksFirstThenShowsSelectsAndCopiesTheCode) {
  Type(Q(" 张三科技 "));
  // No: nothing changes.
  const std::vector<BoxSeen> declined = PressEnter({QMessageBox::No});
  ASSERT_EQ(declined.size(), 1u);
  EXPECT_EQ(declined[0].caption, Q("提示"));
  EXPECT_EQ(declined[0].text, Q("请确定此电脑是您最终要用的电脑而非测试电脑！"));
  EXPECT_EQ(declined[0].icon, QMessageBox::Warning);
  EXPECT_EQ(declined[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(declined[0].defaultButton, QMessageBox::Yes);
  EXPECT_TRUE(declined[0].applicationModal);
  EXPECT_TRUE(Widget("Panel1")->isVisible());
  EXPECT_EQ(Widget<QLineEdit>("edt")->text(), QString());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_TRUE(sources_.calls.empty());

  // Yes: the code, shown, selected, focused and copied; then the result
  // panel alone, the window shrunk or grown to it.
  const std::vector<BoxSeen> made = PressEnter({QMessageBox::Yes, QMessageBox::Ok});
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1].caption, Q("机器码生成工具"));
  EXPECT_EQ(made[1].text, Q("机器码已复制到剪贴板"));
  EXPECT_EQ(made[1].icon, QMessageBox::NoIcon);
  EXPECT_EQ(made[1].buttons, QMessageBox::Ok);
  EXPECT_TRUE(made[1].hasOwner);

  const QString code = QString::fromStdString(MachineCodeFor(kPrimary, "张三科技"));
  auto* edt = Widget<QLineEdit>("edt");
  EXPECT_EQ(edt->text(), code);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
  EXPECT_FALSE(Widget("Panel1")->isVisible());
  EXPECT_TRUE(Widget("Panel2")->isVisible());
  EXPECT_EQ(Widget("Panel2")->geometry(), QRect(1, 0, 514, 140));
  EXPECT_EQ(window_.size(), QSize(515, 140));
  EXPECT_EQ(QApplication::focusWidget(), edt);
  EXPECT_EQ(edt->selectedText(), code);
}

TEST_F(QtWindowTest, TheCheckBoxTakesTheSecondIdentifier) {
  Type(Q("abcde"));
  QTest::mouseClick(Widget("chk_CM"), Qt::LeftButton);
  EXPECT_TRUE(Widget<QCheckBox>("chk_CM")->isChecked());
  Widget("edit_name")->setFocus();
  PressEnter({QMessageBox::Yes, QMessageBox::Ok});
  EXPECT_EQ(Widget<QLineEdit>("edt")->text(),
            QString::fromStdString(MachineCodeFor(kSecondary, "abcde")));
}

TEST_F(QtWindowTest, RefusalsComeInOwnerlessBoxesAndGiveTheNameBoxTheFocus) {
  // A refused name gives the name box the focus; a refused machine
  // leaves it on the button that was pressed.
  struct Case {
    const char* what;
    const char* name;
    std::string rightsShortfall;
    const char* message;
    const char* focus;
  } cases[] = {
      {"four bytes after trimming", "  abcd  ", "", "用户名不能少于5个字符！", "edit_name"},
      {"two Chinese characters", "张三", "", "用户名不能少于5个字符！", "edit_name"},
      {"a character code page 936 lacks", "abcde😀", "", "😀", "edit_name"},
      {"a tab inside", "ab\tcde", "", "U+0009", "edit_name"},
      {"rights missing", "abcde", "no rights to /dev/sda", "no rights to /dev/sda", "btn_ok"},
  };
  for (const Case& c : cases) {
    sources_.rightsShortfall = c.rightsShortfall;
    auto* name = Widget<QLineEdit>("edit_name");
    name->setText(Q(c.name));
    // The focus elsewhere first: the refusal must give it back.
    Widget("btn_ok")->setFocus();
    const std::vector<BoxSeen> seen = PressEnter({QMessageBox::Yes, QMessageBox::Ok});
    ASSERT_EQ(seen.size(), 2u) << c.what;
    EXPECT_EQ(seen[1].caption, Q("提示")) << c.what;
    EXPECT_THAT(seen[1].text.toStdString(), HasSubstr(c.message)) << c.what;
    EXPECT_EQ(seen[1].icon, QMessageBox::Warning) << c.what;
    EXPECT_EQ(seen[1].buttons, QMessageBox::Ok) << c.what;
    EXPECT_FALSE(seen[1].hasOwner) << c.what;
    EXPECT_EQ(QApplication::focusWidget(), Widget(c.focus)) << c.what;
    EXPECT_TRUE(Widget("Panel1")->isVisible()) << c.what;
    EXPECT_EQ(Widget<QLineEdit>("edt")->text(), QString()) << c.what;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << c.what;
  }
}

TEST_F(QtWindowTest, DoubleClicksCopyTheWholeCodeAndTheContactSettings) {
  Type(Q("abcde"));
  PressEnter({QMessageBox::Yes, QMessageBox::Ok});
  const QString code = Widget<QLineEdit>("edt")->text();
  Widget<QLineEdit>("Edit1")->setText(QStringLiteral("typed over"));

  struct Case {
    const char* control;
    QString copied;
    QString message;
  } cases[] = {
      {"edt", code, Q("机器码已复制到剪贴板")},
      {"Label4", QString::fromUtf8(ContactQQNumber.data()),
       Q("QQ号码已复制到剪贴板，验证") + QString::fromUtf8(ContactVerifyWord.data())},
      {"Label5", QString::fromUtf8(ContactMessengerAccount.data()),
       Q("微信/旺旺 号码已复制到剪贴板")},
      {"Edit1", QString::fromUtf8(ContactEmailAddress.data()), Q("邮箱号已复制到剪贴板")},
  };
  for (const Case& c : cases) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // A part of edt selected: the whole code is copied all the same.
    Widget<QLineEdit>("edt")->setSelection(2, 3);
    BoxAnswerer answerer({QMessageBox::Ok});
    QWidget* widget = Widget(c.control);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, widget->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, 5000)) << c.control;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied) << c.control;
    ASSERT_EQ(answerer.seen().size(), 1u) << c.control;
    EXPECT_EQ(answerer.seen()[0].text, c.message) << c.control;
    EXPECT_EQ(answerer.seen()[0].caption, Q("机器码生成工具")) << c.control;
  }
}

// A name of exactly `bytes` bytes in code page 936: Chinese and ASCII
// characters mixed, as a long company name with its address would be.
QString NameOfBytes(std::size_t bytes) {
  const QString piece = Q("张三科技ab");  // 10 bytes
  QString name;
  std::size_t made = 0;
  for (; made + 10 <= bytes; made += 10) name += piece;
  for (; made < bytes; ++made) name += QLatin1Char('x');
  return name;
}

TEST_F(QtWindowTest, ALongPastedNameIsTakenWholeAndItsWholeCodeShownAndCopied) {
  struct Case {
    const char* what;
    std::size_t nameBytes;
  } cases[] = {
      // 12,800 Chinese characters and 6,400 letters: a name the box took
      // before, whose code of over 40,000 characters was cut at the 32767
      // that a QLineEdit keeps by default.
      {"a code of over 40,000 characters", 32000},
      {"the longest name the dialog takes", kMaximumNameBytes},
  };
  for (const Case& c : cases) {
    MainWindow window(sources_);
    window.Create();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.what;
    const auto widget = [&](const char* name) {
      return window.findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    const QString name = NameOfBytes(c.nameBytes);
    const std::string ansiName = Utf8ToAnsi(name.toStdString());
    ASSERT_EQ(ansiName.size(), c.nameBytes) << c.what;
    // Pasted, as a name this long comes.
    QGuiApplication::clipboard()->setText(name);
    ASSERT_EQ(QApplication::focusWidget(), widget("edit_name")) << c.what;
    QTest::keyClick(widget("edit_name"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(widget("edit_name")->text().size(), name.size()) << c.what;

    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::keyClick(widget("edit_name"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, 60000)) << c.what;
    ASSERT_EQ(answerer.seen().size(), 2u) << c.what;
    EXPECT_EQ(answerer.seen()[1].text, Q("机器码已复制到剪贴板")) << c.what;

    const std::string shown = widget("edt")->text().toStdString();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    // Compared whole, told by their sizes: a code is too long to print.
    EXPECT_GT(shown.size(), 40000u) << c.what;
    const std::string code = MachineCodeFor(kPrimary, name.toStdString());
    EXPECT_EQ(shown.size(), code.size()) << c.what;
    EXPECT_TRUE(shown == code) << c.what;
    EXPECT_EQ(copied.size(), shown.size()) << c.what;
    EXPECT_TRUE(copied == shown) << c.what;
    // What the vendor reads back from the clipboard: the whole name.
    const DecodedMachineCode decoded = DecodeMachineCode(copied, MachineCodeKey);
    EXPECT_EQ(decoded.identifier, kPrimary) << c.what;
    EXPECT_TRUE(decoded.name == ansiName)
        << c.what << ": " << decoded.name.size() << " bytes decoded of " << c.nameBytes;
    EXPECT_EQ(widget("edt")->selectedText().size(), widget("edt")->text().size()) << c.what;
  }
}

// Another program that takes the clipboard over as soon as anything else
// is put on it, as a clipboard manager or a remote desktop fighting over it
// would: what the window set is gone before it can be pasted.
class ClipboardTaker {
 public:
  ClipboardTaker() {
    connection_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] {
      QClipboard* clipboard = QGuiApplication::clipboard();
      if (clipboard->text() != QStringLiteral("taken")) clipboard->setText(QStringLiteral("taken"));
    });
  }
  ~ClipboardTaker() { QObject::disconnect(connection_); }
  ClipboardTaker(const ClipboardTaker&) = delete;
  ClipboardTaker& operator=(const ClipboardTaker&) = delete;

 private:
  QMetaObject::Connection connection_;
};

TEST_F(QtWindowTest, AClipboardTakenOverIsSaidNotCopiedForTheCodeAndEachContact) {
  Type(Q("张三科技"));
  {
    const ClipboardTaker taker;
    const std::vector<BoxSeen> made = PressEnter({QMessageBox::Yes, QMessageBox::Ok});
    ASSERT_EQ(made.size(), 2u);
    EXPECT_THAT(made[1].text.toStdString(), HasSubstr("机器码未能复制到剪贴板"));
    EXPECT_EQ(made[1].caption, Q("机器码生成工具"));
  }
  // The code is there to be copied by hand: shown, focused and selected.
  const QString code = QString::fromStdString(MachineCodeFor(kPrimary, "张三科技"));
  auto* edt = Widget<QLineEdit>("edt");
  EXPECT_EQ(edt->text(), code);
  EXPECT_EQ(QApplication::focusWidget(), edt);
  EXPECT_EQ(edt->selectedText(), code);

  struct Case {
    const char* control;
    std::vector<std::string> told;  // what the box must hold
  } cases[] = {
      {"edt", {"机器码未能复制到剪贴板"}},
      {"Label4",
       {"QQ号码未能复制到剪贴板", std::string(ContactQQNumber), std::string(ContactVerifyWord)}},
      {"Label5", {"微信/旺旺 号码未能复制到剪贴板", std::string(ContactMessengerAccount)}},
      {"Edit1", {"邮箱号未能复制到剪贴板", std::string(ContactEmailAddress)}},
  };
  for (const Case& c : cases) {
    const ClipboardTaker taker;
    BoxAnswerer answerer({QMessageBox::Ok});
    QWidget* widget = Widget(c.control);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, widget->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answerer.AllAnswered(); }, 5000)) << c.control;
    ASSERT_EQ(answerer.seen().size(), 1u) << c.control;
    const std::string told = answerer.seen()[0].text.toStdString();
    EXPECT_THAT(told, ::testing::Not(HasSubstr("已复制"))) << c.control;
    for (const std::string& part : c.told) EXPECT_THAT(told, HasSubstr(part)) << c.control;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("taken")) << c.control;
  }
}

// The symbol zbar finds in a picture, as bytes.
std::optional<std::string> DecodeWithZbar(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(grey.width()) * grey.height());
  for (int y = 0; y < grey.height(); ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * grey.width(), grey.constScanLine(y),
                static_cast<std::size_t>(grey.width()));
  }
  const std::vector<std::string> symbols = ReadQrSymbols(
      pixels.data(), static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
  if (symbols.empty()) return std::nullopt;
  return symbols.front();
}

// The paint box's picture against the module image: the modules scaled
// from the top-left corner by the box's side over the image's, each read
// at its centre, and white beyond them.
void ExpectModulesDrawn(const QImage& picture, const TModuleImage& modules) {
  ASSERT_GT(modules.Width, 0);
  const double scale = static_cast<double>(picture.height()) / modules.Height;
  const int drawn = static_cast<int>(modules.Width * scale);
  for (int my = 0; my < modules.Height; ++my) {
    for (int mx = 0; mx < modules.Width; ++mx) {
      const QColor colour = picture.pixelColor(static_cast<int>((mx + 0.5) * scale),
                                               static_cast<int>((my + 0.5) * scale));
      EXPECT_EQ(colour, modules.IsBlack(mx, my) ? QColor(Qt::black) : QColor(Qt::white))
          << "module " << mx << ", " << my;
    }
  }
  for (int i = drawn; i < picture.width(); ++i) {
    EXPECT_EQ(picture.pixelColor(i, 0), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(0, i), QColor(Qt::white));
  }
}

TEST_F(QtWindowTest, EachPressOfTheQrButtonOpensAnotherModalWindowWithTheCode) {
  Type(Q("张三科技有限公司"));
  PressEnter({QMessageBox::Yes, QMessageBox::Ok});
  const std::string code = Widget<QLineEdit>("edt")->text().toStdString();

  std::vector<QImage> pictures;
  for (int press = 1; press <= 2; ++press) {
    QImage picture;
    QRCodeWindow* seen = nullptr;
    // The window is modal: it is read and closed from inside its own loop.
    QTimer::singleShot(0, [&] {
      const auto modal = [] {
        return dynamic_cast<QRCodeWindow*>(QApplication::activeModalWidget());
      };
      if (!QTest::qWaitFor([&] { return modal() != nullptr; }, 5000)) return;
      seen = modal();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(seen));
      picture = seen->PaintBox()->grab().toImage();
      seen->close();
    });
    QTest::mouseClick(Widget("Button1"), Qt::LeftButton);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(window_.QRCodeWindows().size(), static_cast<std::size_t>(press));
    EXPECT_EQ(window_.QRCodeWindows().back(), seen);
    EXPECT_FALSE(seen->isVisible());  // closed is hidden, kept till the end
    EXPECT_EQ(seen->windowTitle(), Q("机器码二维码"));
    EXPECT_TRUE(seen->isModal());
    EXPECT_EQ(seen->size(), QSize(534, 303));
    EXPECT_EQ(seen->minimumSize(), seen->maximumSize());
    EXPECT_EQ(seen->PaintBox()->geometry(), QRect(147, 18, 256, 256));
    EXPECT_EQ(seen->parentWidget(), &window_);
    // The drawing: the modules at the top left, white around, readable.
    EXPECT_EQ(picture.size(), QSize(256, 256));
    EXPECT_TRUE(seen->Form().ModuleImage().HasSymbol());
    ExpectModulesDrawn(picture, seen->Form().ModuleImage());
    EXPECT_EQ(DecodeWithZbar(picture), code);
    pictures.push_back(picture);
  }
  EXPECT_EQ(pictures[0], pictures[1]);
  // Back in the main window, the focus where it was.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  EXPECT_EQ(QApplication::focusWidget(), Widget("Button1"));
}

}  // namespace
}  // namespace mc::qt

int main(int argc, char** argv) {
  // Qt's offscreen platform unless another one is asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
