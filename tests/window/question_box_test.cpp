// The window's own question box: what Esc, the close button and an access
// key answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "window/question_box.h"

namespace tessarin::testing {
namespace {

// Once the box has opened, does to it what a user's key would.
void WhenTheBoxOpens(const std::function<void(QMessageBox&)>& act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || QApplication::activeWindow() != box) return;
    poll->stop();
    poll->deleteLater();
    act(*box);
    // A box the key left open fails the test instead of holding it for ever.
    QTimer::singleShot(5000, box, [box] {
      ADD_FAILURE() << "the box is still open";
      box->done(-2);
    });
  });
  poll->start();
}

TEST(QuestionBoxTest, EscAndTheCloseButtonNeverChooseAnAnswerThatLosesText) {
  struct Case {
    QStringList answers;
    bool close;  // the box's close button, not Esc
    int expected;
  };
  const Case cases[] = {
      // No Cancel or No: Esc closes the box without an answer (both texts stay).
      {{"Keep my text", "Load the file"}, false, -1},
      {{"Keep my text", "Load the file"}, true, -1},
      {{"Go back", "Save with ?"}, false, -1},
      // Otherwise the platform's own rule: Cancel, else No.
      {{"Yes", "No", "Cancel"}, false, 2},
      {{"Yes", "No", "Show in &preview"}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.join('/').toStdString() + (c.close ? " closed" : " Esc"));
    WhenTheBoxOpens([&c](QMessageBox& box) {
      if (c.close) {
        box.close();
      } else {
        QTest::keyClick(&box, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(AskBox(nullptr, QStringLiteral("?"), c.answers), c.expected);
  }
}

TEST(QuestionBoxTest, AnAmpersandGivesAnAnswerItsAccessKey) {
  WhenTheBoxOpens([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_P, Qt::AltModifier); });
  EXPECT_EQ(AskBox(nullptr, QStringLiteral("?"), {"Yes", "No", "Show in &preview"}), 2);
}

}  // namespace
}  // namespace tessarin::testing
