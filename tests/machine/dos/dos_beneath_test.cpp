// Resolutions beneath a drive's root, by the kernel's rule and by the walk
// that stands in for it: links that stay inside work, every way out fails.
#include "machine/dos/dos_beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/temp_tree.h"

namespace {

using machine::BeneathMethod;

// Both tests run once per BeneathMethod value, so the two methods must give the same answers over
// the same tree. The constructor builds a jail directory, the links in it and a secret.txt beside
// it. read() opens a path beneath the jail with the method under test and folds content, directory
// or errno into one string. The table test compares that string with what each path should give,
// while the stat test calls statBeneath directly.
class BeneathTest : public ::testing::TestWithParam<BeneathMethod> {
protected:
    BeneathTest() {
        tree.file("jail/file.txt", "top");
        tree.file("jail/sub/inner.txt", "inner");
        tree.file("secret.txt", "outside");
        link("sub", "jail/in_link");
        link("../file.txt", "jail/sub/up");
        // The target is absolute but lies within the jail, and abs_in/inner.txt must open: being
        // absolute is not by itself a way out.
        link(tree.path("jail/sub"), "jail/abs_in");
        link("/etc", "jail/out_etc");
        link("/", "jail/out_root");
        link("../..", "jail/out_up");
        link("../../secret.txt", "jail/sub/out_secret");
        // in_link leads to sub, ".." returns to the jail, and out_etc then leaves for /etc, so the
        // escape shows only at the last step.
        link("in_link/../out_etc", "jail/chain");
        link(tree.path("secret.txt"), "jail/abs_out");
        link("loop", "jail/loop");
        link("missing", "jail/dangling");
    }
    // ASSERT_EQ returns from the function it stands in and needs that function to be void, which a
    // constructor is not.
    void link(const std::string& target, const std::string& at) {
        ASSERT_EQ(symlink(target.c_str(), tree.path(at).c_str()), 0) << at;
    }
    // The first bytes of `relative` as read beneath the jail, or "errno N".
    std::string read(const std::string& relative) {
        machine::BeneathRoot root = machine::BeneathRoot::open(tree.path("jail"));
        machine::HostFd fd = machine::openBeneath(root, relative, O_RDONLY, GetParam());
        if (!fd.valid()) return "errno " + std::to_string(errno);
        char buffer[16] = {};
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer - 1);
        // Reading a directory's descriptor fails, so a valid descriptor with a failed read counts
        // as "directory"; the empty path gives this for the jail itself.
        return n < 0 ? "directory" : std::string(buffer, static_cast<std::size_t>(n));
    }
    kvis_test::TempTree tree;
};

TEST_P(BeneathTest, LinksThatStayInsideWorkAndEveryWayOutFails) {
    const std::string exdev = "errno " + std::to_string(EXDEV);
    const struct {
        std::string path;
        std::string read;
    } cases[] = {
        {"file.txt", "top"},
        {"sub/inner.txt", "inner"},
        {"in_link/inner.txt", "inner"},
        {"sub/up", "top"},
        {"sub/../file.txt", "top"},
        {"abs_in/inner.txt", "inner"},
        {"", "directory"},
        {"out_etc/passwd", exdev},
        {"out_etc", exdev},
        {"out_root/etc/passwd", exdev},
        {"out_up/secret.txt", exdev},
        {"sub/out_secret", exdev},
        {"chain/passwd", exdev},
        {"abs_out", exdev},
        {"../secret.txt", exdev},
        {"sub/../../secret.txt", exdev},
        {"loop", "errno " + std::to_string(ELOOP)},
        {"dangling", "errno " + std::to_string(ENOENT)},
        {"nothing", "errno " + std::to_string(ENOENT)},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.path), c.read) << c.path;
}

TEST_P(BeneathTest, StatFollowsOnlyLinksThatStayInside) {
    machine::BeneathRoot root = machine::BeneathRoot::open(tree.path("jail"));
    struct stat st {};
    // A directory mode shows that the final link was followed; a link's own mode would fail
    // S_ISDIR.
    ASSERT_TRUE(machine::statBeneath(root, "in_link", st, GetParam()));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_TRUE(machine::statBeneath(root, "abs_in", st, GetParam()));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(machine::statBeneath(root, "out_root", st, GetParam()));
    EXPECT_FALSE(machine::statBeneath(root, "sub/out_secret", st, GetParam()));
}

std::string methodName(const ::testing::TestParamInfo<BeneathMethod>& method) {
    return method.param == BeneathMethod::Kernel ? "Kernel" : "Walk";
}

INSTANTIATE_TEST_SUITE_P(Methods, BeneathTest, ::testing::Values(BeneathMethod::Kernel, BeneathMethod::Walk),
                         methodName);

}  // namespace
