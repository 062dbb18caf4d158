// The remembered window state in the Windows registry: the types the window
// writes, values put there with the registry's own calls, and values of the
// wrong type. Each test uses a program name of its own, so a key of its own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QComboBox>
#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <string>

#include "window_fixture.h"

namespace tessarin::testing {
namespace {

// A test fills or reads one registry key around the window's Open and Close: Put and its two
// wrappers write values before Open, and Get reads back what Close left. Keys are created on
// demand and deleted at both ends of a test.
class RegistryStateTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The process id keeps two runs at the same time apart, the test name keeps tests within one
    // run apart. keyPath_ is built from this name, so the name comes first.
    program.AppBaseName = "TessarinTest" + std::to_string(GetCurrentProcessId()) + "_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    keyPath_ = "Software\\Nordvinkel\\" + program.AppBaseName;
    // The result is ignored, as the key normally doesn't exist yet.
    RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_.c_str());
  }
  void TearDown() override {
    // The base class goes first, so that anything written while it tears down is deleted with the
    // key.
    WindowTest::TearDown();
    RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_.c_str());
  }

  // Creates the key when it is missing, so values can be stored before the window has ever run.
  // The size is in bytes. A failed ASSERT leaves only this helper; the calling test goes on.
  void Put(const char* name, DWORD type, const void* data, DWORD size) const {
    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void PutDword(const char* name, std::int32_t value) const {
    // The cast keeps the bit pattern of a negative number: -600 is stored as 0xFFFFFDA8.
    DWORD v = static_cast<DWORD>(value);
    Put(name, REG_DWORD, &v, sizeof v);
  }
  void PutText(const char* name, const std::string& text, DWORD type = REG_SZ) const {
    // The terminating zero belongs to the data of a registry string and is counted, so "12" is
    // stored as three bytes.
    Put(name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }

  // A value's registry type and bytes.
  struct Stored {
    DWORD type = REG_NONE;
    std::string bytes;
  };
  Stored Get(const char* name) const {
    Stored stored;
    BYTE buf[1024];
    DWORD size = sizeof buf;
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ value as stored, with its own type. The size goes in as
    // the buffer's capacity and comes out as the bytes read; when the call fails, the bytes stay
    // empty.
    if (RegGetValueA(HKEY_CURRENT_USER, keyPath_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &stored.type, buf, &size) ==
        ERROR_SUCCESS) {
      stored.bytes.assign(reinterpret_cast<const char*>(buf), size);
    }
    return stored;
  }
  // The four bytes in memory order, to compare with Stored::bytes: 50 gives 32 00 00 00 in hex.
  static std::string Dword(std::int32_t value) {
    DWORD v = static_cast<DWORD>(value);
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
  }

  std::string keyPath_;
};

TEST_F(RegistryStateTest, TheCloseWritesDwordsAndTexts) {
  Open();
  // A negative position shows that the sign survives the unsigned registry type.
  window->move(-600, 50);
  CBuse()->setEditText(QString::fromUtf16(u"K\u00E4llare 2"));
  Eroot()->setText(QStringLiteral("c:\\temp\\"));
  Close();
  EXPECT_EQ(Get("WinTop").type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Get("WinTop").bytes, Dword(50));
  EXPECT_EQ(Get("WinLeft").type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Get("WinLeft").bytes, Dword(-600));
  EXPECT_EQ(Get("Use").type, static_cast<DWORD>(REG_SZ));
  // The length 9 counts the \xE4 as one byte. The zero is appended as a character because a
  // literal's own terminator would not become part of the string.
  EXPECT_EQ(Get("Use").bytes, std::string("K\xE4llare 2", 9) + '\0');  // code page 1252, zero-terminated
  EXPECT_EQ(Get("Root").type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(Get("Root").bytes, std::string("c:\\temp\\") + '\0');
  EXPECT_TRUE(errors.empty());
}

TEST_F(RegistryStateTest, ValuesPutThereAreApplied) {
  PutDword("WinTop", 77);
  PutDword("WinLeft", 100);
  PutText("Use", "S-Test-1:500");
  PutText("Root", "%TEMP%\\", REG_EXPAND_SZ);  // taken literally
  Open();
  // QPoint takes x first, so WinLeft is the 100 and WinTop the 77.
  EXPECT_EQ(window->pos(), QPoint(100, 77));
  EXPECT_EQ(CBuse()->currentText(), QStringLiteral("S-Test-1:500"));
  EXPECT_EQ(Eroot()->text(), QStringLiteral("%TEMP%\\"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(RegistryStateTest, AValueOfTheWrongTypeGivesTheDesignedMessage) {
  const std::uint64_t wide = 5;
  struct Case {
    const char* what;
    std::function<void()> put;
    QString message;
  };
  const Case cases[] = {
      {"WinLeft as text", [this] { PutText("WinLeft", "12"); }, QStringLiteral("Invalid data type for 'WinLeft'")},
      {"WinTop of eight bytes", [&] { Put("WinTop", REG_QWORD, &wide, sizeof wide); },
       QStringLiteral("Failed to get data for 'WinTop'")},
      {"Use as a number", [this] { PutDword("Use", 1); }, QStringLiteral("Invalid data type for 'Use'")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Close writes values of its own, so each round starts from a deleted key; otherwise the
    // previous round's values would stand beside the one under test.
    RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_.c_str());
    c.put();
    errors.clear();
    Open();
    // This must hold before errors[0] is read. Exactly one message also means that the values
    // missing from the key raise none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.message);
    Close();
  }
}

}  // namespace
}  // namespace tessarin::testing
