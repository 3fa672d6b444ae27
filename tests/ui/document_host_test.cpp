#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QCoreApplication>
#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/qt_document_host.h"

namespace sondrel {
namespace {

using namespace std::chrono_literals;

TEST(QtDocumentHost, AJobRunsOnAWorkerWhileEventsGoOnAndItsDialogCancelsIt)
{
    QWidget window;
    QtDocumentHost host;
    host.SetProgressParent(&window);
    JobProgress progress;
    progress.start(100);
    std::atomic<bool> on_worker{false};
    const std::thread::id ui = std::this_thread::get_id();
    // The job runs until it is cancelled: it can end only if this thread
    // goes on handling events while it runs.
    const auto job = [&] {
        on_worker = std::this_thread::get_id() != ui;
        progress.set_position(40);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!progress.cancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    };
    bool handled_events = false;
    QTimer::singleShot(0, &window, [&] {
        handled_events = true;
        auto* dialog = window.findChild<QProgressDialog*>("JobProgress");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText(), "Saving show.mp3");
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        cancel->click();
    });
    host.RunJob("Saving show.mp3", progress, job);
    EXPECT_TRUE(handled_events);
    EXPECT_TRUE(on_worker);
    EXPECT_TRUE(progress.cancelled());
    EXPECT_EQ(window.findChild<QProgressDialog*>("JobProgress"), nullptr);  // gone with the job
}

TEST(QtDocumentHostDeathTest, QuittingTheApplicationUnderAJobCancelsItFirst)
{
    // The application quits while a job runs that ends only when it is
    // cancelled: the wait ends, the job is told to stop, and RunJob comes
    // back. In a child process, since an application that quit stays so.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QtDocumentHost host;
            JobProgress progress;
            progress.start(1);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            host.RunJob("Saving show.mp3", progress, [&] {
                const auto deadline = std::chrono::steady_clock::now() + 20s;
                while (!progress.cancelled() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(1ms);
            });
            std::_Exit(progress.cancelled() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(QtDocumentHost, AJobThatEndsByItselfIsNotCancelled)
{
    QWidget window;
    QtDocumentHost host;
    host.SetProgressParent(&window);
    JobProgress progress;
    progress.start(10);
    int runs = 0;
    host.RunJob("Opening show.mp3", progress, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(progress.cancelled());
}

}  // namespace
}  // namespace sondrel
