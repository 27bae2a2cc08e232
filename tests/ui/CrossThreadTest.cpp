// Boxes asked for by worker threads and platform messages sent to the UI thread while a
// modal box runs its own event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "UiTestSupport.h"
#include "common/base/MessageBoxHook.h"
#include "common/controls/CxSkinButton.h"
#include "common/controls/QMMsgBox.h"
#include "common/controls/QtMessagePump.h"
#include "common/controls/ShowMessageBox.h"
#include "platform/message_window.h"

namespace {

// Returns the centre in the widget's own coordinates, the form in which uitest::Click takes its
// point.
QPoint CentreOf(QWidget* widget) {
  return QPoint(widget->width() / 2, widget->height() / 2);
}

TEST(CrossThread, WorkerWaitsForTheBoxWhileTheUiKeepsRunning) {
  QtMessagePump::Install();
  std::atomic<int> answer{0};
  std::atomic<bool> finished{false};
  int ticksWhileOpen = 0;
  QThread* boxThread = nullptr;
  QTimer ticker;
  // Counts the 5 ms ticks that fire while a box is open; more than two ticks show the UI thread's
  // loop kept running while the worker waited.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (uitest::OpenBox()) ++ticksWhileOpen;
  });
  ticker.start(5);
  uitest::WhenBoxOpens([&](QMMsgBox* box) {
    // Records the thread that owns the box, to show that a box asked for from a worker is created
    // on the application's thread.
    boxThread = box->thread();
    // Leave the box open a moment so the UI visibly goes on while the worker waits.
    QTimer::singleShot(60, box, [box] { uitest::Click(box->Button(1006), CentreOf(box->Button(1006))); });
  });
  std::thread worker([&] {
    answer = ShowMessageBox(QStringLiteral("磁盘空间不足"), QStringLiteral("提示"));
    finished = true;
  });
  // SpinUntil runs the UI event loop until the flag is set, so the box can open and be clicked;
  // calling join() alone would block that loop.
  EXPECT_TRUE(uitest::SpinUntil([&] { return finished.load(); }));
  worker.join();
  // Button 1006 gives the cancel result.
  EXPECT_EQ(answer.load(), QMMsgBox::kResultCancel);
  EXPECT_EQ(boxThread, qApp->thread());
  EXPECT_GT(ticksWhileOpen, 2);
}

TEST(CrossThread, QtFreeCallsReachTheBoxOfTheRegisteredOwner) {
  InstallMessageBoxHandler();
  QWidget mainWindow;
  mainWindow.setGeometry(0, 0, 1280, 720);
  platform::WindowHandle handle =
      platform::CreateMessageWindow("MAIN", [](uint32_t, platform::WParam, platform::LParam) { return 0; });
  // Maps the platform handle to the Qt widget, so a box asked for with that handle gets mainWindow
  // as its parent.
  RegisterMessageBoxOwner(handle, &mainWindow);
  QWidget* parent = nullptr;
  QString title, message;
  uitest::WhenBoxOpens([&](QMMsgBox* box) {
    parent = box->parentWidget();
    title = box->Title();
    message = box->Message();
    uitest::Click(box->Button(1005), CentreOf(box->Button(1005)));
  });
  std::atomic<int> answer{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    // The handle names the owner; the \r\n in the message comes back as a single \n.
    answer = ShowMessageBox(u"客户端正在运行\r\n是否关闭客户端?", u"提示", handle);
    finished = true;
  });
  EXPECT_TRUE(uitest::SpinUntil([&] { return finished.load(); }));
  worker.join();
  // 1 is what button 1005 returns.
  EXPECT_EQ(answer.load(), 1);
  EXPECT_EQ(parent, &mainWindow);
  EXPECT_EQ(title, QStringLiteral("提示"));
  EXPECT_EQ(message, QStringLiteral("客户端正在运行\n是否关闭客户端?"));
  // The owner is unregistered before its window is destroyed, so no mapping to a dead handle is
  // left.
  RegisterMessageBoxOwner(handle, nullptr);
  platform::DestroyMessageWindow(handle);
}

TEST(CrossThread, WithoutAHandlerNobodyAnswersAndTheResultIsCancel) {
  SetMessageBoxHandler(nullptr);
  int answer = 0;
  // With no handler, no box opens and the worker returns by itself, so a plain join() suffices; 2
  // is the cancel result.
  std::thread worker([&] { answer = ShowMessageBox(u"磁盘空间不足", u"提示", 0); });
  worker.join();
  EXPECT_EQ(answer, 2);
}

TEST(CrossThread, SendsFromAWorkerAreHandledWhileAModalBoxIsOpen) {
  QtMessagePump::Install();
  QThread* handledOn = nullptr;
  std::vector<uint32_t> handled;
  platform::WindowHandle window =
      platform::CreateMessageWindow("NOTIFY", [&](uint32_t message, platform::WParam w, platform::LParam l) {
        handledOn = QThread::currentThread();
        handled.push_back(message);
        return static_cast<platform::LResult>(w + l);
      });
  QMMsgBox box;
  std::vector<platform::LResult> results;
  std::atomic<bool> sent{false};
  std::thread worker;
  // The worker starts from inside box.exec(), so each of its sends arrives while the modal loop is
  // running.
  QTimer::singleShot(0, &box, [&] {
    worker = std::thread([&] {
      // The handler returns w + l, so send i, with w = i and l = 10, yields 10 + i and is handled
      // as message 18732 + i.
      for (uint32_t i = 0; i < 3; ++i) results.push_back(platform::SendMessage(window, 18732 + i, i, 10));
      sent = true;
      // Every send has returned: close the box from the UI thread.
      QMetaObject::invokeMethod(
          &box, [&box] { box.done(QMMsgBox::kResultTray); }, Qt::QueuedConnection);
    });
  });
  // Should the pump fail, close the box anyway and let the worker finish, so the test fails
  // instead of hanging.
  QTimer::singleShot(4000, &box, [&box] { box.done(99); });
  EXPECT_EQ(box.exec(), QMMsgBox::kResultTray);
  // Keeps handling sends after exec() returns, so a worker still blocked after the 4000 ms
  // fallback closed the box can finish before join().
  platform::RunMessageLoopUntil([&] { return sent.load(); }, 5000);
  worker.join();
  EXPECT_EQ(handledOn, qApp->thread());
  EXPECT_EQ(handled, (std::vector<uint32_t>{18732, 18733, 18734}));
  EXPECT_EQ(results, (std::vector<platform::LResult>{10, 11, 12}));
  platform::DestroyMessageWindow(window);
}

TEST(CrossThread, ABoxOpenedWhileHandlingASendKeepsTheSenderWaiting) {
  // The main window answers a worker's notification with a prompt; the worker waits for it.
  QtMessagePump::Install();
  platform::WindowHandle window =
      platform::CreateMessageWindow("PROMPT", [](uint32_t, platform::WParam, platform::LParam) -> platform::LResult {
        // The handler opens a box itself and returns its answer as the result of the send.
        return ShowMessageBox(QStringLiteral("是否要进行游戏修复"), QStringLiteral("提示"));
      });
  uitest::WhenBoxOpens([](QMMsgBox* box) { uitest::Click(box->Button(1005), CentreOf(box->Button(1005))); });
  std::atomic<platform::LResult> result{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    result = platform::SendMessage(window, 18750, 0, 0);
    finished = true;
  });
  EXPECT_TRUE(uitest::SpinUntil([&] { return finished.load(); }));
  worker.join();
  // The send returns only after the box inside the handler is answered with button 1005, whose
  // result is 1.
  EXPECT_EQ(result.load(), 1);
  platform::DestroyMessageWindow(window);
}

}  // namespace
