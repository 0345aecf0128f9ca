/*
 * Checks how a request path becomes the key of a page file and how a key's extension picks its
 * MIME type. Which files exist is passed in as a predicate, so a small set of names is enough.
 */
#include "../shell/page_files.h"

#include <gtest/gtest.h>

#include <QSet>

namespace quorrel {
namespace {

TEST(PageFiles, ResolvesRequestPaths) {
    const QSet<QString> files{"index.html", "assets/app.js", "about.html", "中文.txt"};
    const auto exists = [&](const QString& key) { return files.contains(key); };
    const struct {
        QString path, key;
    } cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/assets/app.js", "assets/app.js"},
        {"/assets/app.js/", "assets/app.js"},
        {"/about", "about.html"},
        {"/batch-rename", "index.html"},
        {"/中文.txt", "中文.txt"},
        {"/missing.png", "index.html"},
    };
    // A path that matches no key, even with .html added, falls back to index.html: /about finds
    // about.html, /batch-rename finds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(page_files::resolve(c.path, exists), c.key) << c.path.toStdString();
}

TEST(PageFiles, ContentTypeFollowsTheExtension) {
    EXPECT_EQ(page_files::contentType("index.html"), "text/html");
    EXPECT_EQ(page_files::contentType("assets/a.JS"), "text/javascript");
    EXPECT_EQ(page_files::contentType("a.css"), "text/css");
    EXPECT_EQ(page_files::contentType("logo.svg"), "image/svg+xml");
    EXPECT_EQ(page_files::contentType("noextension"), "application/octet-stream");
}

}  // namespace
}  // namespace quorrel
