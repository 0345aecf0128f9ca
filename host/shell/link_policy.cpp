/*
 * Tests an address with one case-sensitive pattern anchored at its start.
 */
#include "link_policy.h"

#include <QRegularExpression>

namespace quorrel {

bool isExternalLink(const QString& address) {
    // The closing .+ needs one more character: tel:1 fails, tel:12 passes.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)"));
    return pattern.match(address).hasMatch();
}

}  // namespace quorrel
