#pragma once

#include <QString>

namespace quorrel {

// The project's addresses that this build was given (the About page shows
// the same ones); an empty one is unset.
struct ProjectLinks {
    QString repository;
    QString issues;
    QString documentation;
};

// Reads them from the page files' build-info.js ("export default {...};").
// A missing or unreadable record leaves every address unset.
ProjectLinks readProjectLinks(const QString& buildInfoFile = QStringLiteral(":/web/build-info.js"));

// The address that the menu item `menuId` opens: "documentation" the
// documentation, "feedback" the issue page, "check_updates" the repository's
// releases. Empty for any other item, and where the build set no address.
QString projectPageAddress(const ProjectLinks& links, const QString& menuId);

}  // namespace quorrel
