#include "../shell/link_policy.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

TEST(LinkPolicy, OpensOnlyWebMailAndPhoneAddresses) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://example.org/quorrel", true},
        {"http://example.org", true},
        {"mailto:team@example.org", true},
        {"tel:123456", true},
        {"https://", false},
        {"https://x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"https:///etc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExternalLink(c.address), c.opened) << c.address;
}

}  // namespace
}  // namespace quorrel
