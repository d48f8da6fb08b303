/*
 * Runs a test body unchanged when not root; as root it forks, gives the whole tree to uid and gid
 * 65534, drops to them in the child, and turns the child's exit status into the test's result.
 */
#include "ordinaryuser.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace profiletest {

namespace {

constexpr uid_t kNobody = 65534;

void handOver(const QString& tree) {
    namespace fs = std::filesystem;
    const fs::path root(QFile::encodeName(tree).toStdString());
    if (::chown(root.c_str(), kNobody, kNobody) != 0)
        _exit(3);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (::lchown(e.path().c_str(), kNobody, kNobody) != 0)
            _exit(3);
}

} // namespace

void asOrdinaryUser(const QString& tree, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    // Flushed first so output buffered before the fork is not written a second time by the child.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        handOver(tree);
        // Groups and gid are dropped before uid, since afterwards they may no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            _exit(2);
        body();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "as the user nobody: exit status " << status;
}

} // namespace profiletest
