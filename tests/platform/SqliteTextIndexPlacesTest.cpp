// Where the text index cannot be kept as usual (a file or folder not the user's, a
// read-only disk, folder or file, a damaged or cut-short database): what stays
// searchable, what the user is told, and that nothing of theirs is changed.
#include "platform/SqliteTextIndex.h"
#include "platform/TextIndexQueries.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using textindex::lowerCase;
using textindex::pathsContaining;

namespace {

// Waits, without a fixed sleep, until `done` holds or a generous time has gone by.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60'000) return false;
        std::this_thread::yield();
    }
    return true;
}

QString receiptPath(int n) {
    return QStringLiteral("/shots/%1.png").arg(n);
}

// Each text is its own, so a text read back from a damaged file can be told right.
QString receiptText(int n) {
    return QString(QStringLiteral("Receipt %1 ")).repeated(100).arg(n);
}

void writeReceipts(const QString& file, int count) {
    SqliteTextIndex index(file, lowerCase);
    QMap<QString, QString> texts;
    for (int n = 0; n < count; ++n)
        texts.insert(receiptPath(n), receiptText(n));
    ASSERT_TRUE(index.addTextsNow(texts));
}

// Overwrites `pages` pages (of 4 KB) spread over the file, past the schema's.
void damagePages(const QString& file, int pages) {
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    const qint64 count = damaged.size() / 4096;
    ASSERT_GT(count, 4 * pages);
    for (int n = 1; n <= pages; ++n) {
        damaged.seek(count * n / (pages + 1) * 4096);
        damaged.write(QByteArray(4096, '\x5a'));
    }
}

QByteArray hashOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256);
}

// What each file and folder under a folder is: its kind, mode, owner and bytes.
std::map<QString, std::tuple<mode_t, uid_t, QByteArray>> snapshot(const QString& root) {
    std::map<QString, std::tuple<mode_t, uid_t, QByteArray>> found;
    QDirIterator each(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (each.hasNext()) {
        const QString path = each.next();
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        found[path] = {info.st_mode, info.st_uid, S_ISREG(info.st_mode) ? hashOf(path) : QByteArray()};
    }
    return found;
}

constexpr uid_t NOBODY = 65534;

// A folder mounted read-only onto itself for as long as this lives.
class ReadOnlyMount {
  public:
    explicit ReadOnlyMount(const QString& folder)
        : folder_(QFile::encodeName(folder)) {
        mounted_ = mount(folder_.constData(), folder_.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ &&
            mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            umount2(folder_.constData(), MNT_DETACH);
            mounted_ = false;
        }
    }
    ~ReadOnlyMount() {
        if (mounted_) umount2(folder_.constData(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool mounted() const { return mounted_; }

  private:
    QByteArray folder_;
    bool mounted_ = false;
};

class SqliteTextIndexPlacesTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    QString folder = data + QStringLiteral("/Caselume");
    QString file = folder + QStringLiteral("/TextIndex.sqlite");
    QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));

    QStringList setAside() const {
        return QDir(folder).entryList({QStringLiteral("TextIndex.sqlite.set-aside-*")}, QDir::Files);
    }
};

TEST_F(SqliteTextIndexPlacesTest, WhatStaysSearchableWhatIsToldAndNothingOfTheUsersChanges) {
    constexpr int RECEIPTS = 600;
    // Of the receipts: none, all, or at least `least` of them (those that still read).
    enum Searchable { none, most, all };
    struct Case {
        const char* name;
        std::function<void()> make;
        Searchable receipts;
        TextIndexTrouble::Kind told;
        QString toldFile;
        // Whether the files that were there stay as they were (else the database is
        // set aside, its bytes kept).
        bool untouched = true;
        int least = 0;
        // Giving a file to another user, or mounting, takes root.
        bool needsRoot = false;
    };
    std::unique_ptr<ReadOnlyMount> readOnlyDisk;
    const QString asideStart = file + QLatin1String(SqliteTextIndex::SET_ASIDE_SUFFIX);
    const std::vector<Case> cases = {
        {"refused: a database of another user",
         [&] { chown(QFile::encodeName(file).constData(), NOBODY, NOBODY); }, none, TextIndexTrouble::notOurs,
         file, true, 0, true},
        {"unopenable: a file where the folder goes",
         [&] {
             QDir(folder).removeRecursively();
             QFile(folder).open(QIODevice::WriteOnly);
         },
         none, TextIndexTrouble::cannotOpen, folder},
        {"read-only disk", [&] { readOnlyDisk = std::make_unique<ReadOnlyMount>(folder); }, all,
         TextIndexTrouble::readOnly, file, true, 0, true},
        {"read-only file", [&] { chmod(QFile::encodeName(file).constData(), 0444); }, all,
         TextIndexTrouble::readOnly, file},
        {"0500 folder", [&] { chmod(QFile::encodeName(folder).constData(), 0500); }, all,
         TextIndexTrouble::readOnly, file},
        {"0500 folder, still empty",
         [&] {
             QDir(folder).removeRecursively();
             QDir().mkdir(folder, QFile::ReadOwner | QFile::ExeOwner);
         },
         none, TextIndexTrouble::readOnly, folder},
        {"0500 data folder, ours still to make",
         [&] {
             QDir(folder).removeRecursively();
             chmod(QFile::encodeName(data).constData(), 0500);
         },
         none, TextIndexTrouble::readOnly, folder},
        {"damaged pages", [&] { damagePages(file, 6); }, most, TextIndexTrouble::setAside, asideStart, false,
         RECEIPTS * 3 / 4},
        // Nothing can be set aside: what still reads is searched, from memory.
        {"read-only file with damaged pages",
         [&] {
             damagePages(file, 6);
             chmod(QFile::encodeName(file).constData(), 0444);
         },
         most, TextIndexTrouble::readOnly, file, true, RECEIPTS * 3 / 4},
        // The rows in the part cut off are gone; those before it come back.
        {"truncated to 3/5",
         [&] {
             QFile cut(file);
             cut.resize(cut.size() * 3 / 5);
         },
         most, TextIndexTrouble::setAside, asideStart, false, RECEIPTS / 2},
        {"parent link: the data folder leads into another user's folder",
         [&] {
             QDir(data).removeRecursively();
             QDir().mkpath(elsewhere);
             chown(QFile::encodeName(elsewhere).constData(), NOBODY, NOBODY);
             chmod(QFile::encodeName(elsewhere).constData(), 0777);
             QFile::link(elsewhere, data);
         },
         none, TextIndexTrouble::notOurs, data, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readOnlyDisk.reset();
        if (c.needsRoot && geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": takes root\n";
            continue;
        }
        QFile::remove(data);
        chmod(QFile::encodeName(data).constData(), 0700);
        chmod(QFile::encodeName(folder).constData(), 0700);
        QDir(data).removeRecursively();
        QDir(elsewhere).removeRecursively();
        writeReceipts(file, RECEIPTS);
        c.make();
        if (readOnlyDisk && !readOnlyDisk->mounted()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": no read-only mount here\n";
            continue;
        }
        const auto before = snapshot(dir.path());

        std::mutex toldMutex;
        std::vector<TextIndexTrouble> told;
        {
            SqliteTextIndex index(file, lowerCase);
            index.setTroubleHandler([&](const TextIndexTrouble& trouble) {
                std::lock_guard lock(toldMutex);
                told.push_back(trouble);
            });
            index.setText(QStringLiteral("/new.png"), QStringLiteral("Fresh capture"));
            EXPECT_EQ(pathsContaining(index, QStringLiteral("fresh")),
                      QStringList{QStringLiteral("/new.png")});
            const auto receipts = [&] { return pathsContaining(index, QStringLiteral("receipt")).size(); };
            if (c.receipts == all) {
                EXPECT_EQ(receipts(), RECEIPTS);
                EXPECT_EQ(index.textsOf({receiptPath(7)}).value(receiptPath(7)), receiptText(7));
            } else if (c.receipts == most) {
                EXPECT_TRUE(waitFor([&] { return receipts() >= c.least; })) << receipts();
                const QMap<QString, QString> texts = index.texts();
                for (auto entry = texts.cbegin(); entry != texts.cend(); ++entry) {
                    if (entry.key() != QStringLiteral("/new.png")) {
                        EXPECT_EQ(entry.value(), receiptText(QFileInfo(entry.key()).baseName().toInt()));
                    }
                }
            } else {
                EXPECT_EQ(receipts(), 0);
            }
            // Searched together: the new entry with the old ones.
            const QStringList everything = pathsContaining(index, QString());
            EXPECT_TRUE(everything.contains(QStringLiteral("/new.png")));
            if (c.receipts == most) {
                EXPECT_GT(everything.size(), 1);
            } else {
                EXPECT_EQ(everything.size(), 1 + (c.receipts == all ? RECEIPTS : 0));
            }
        }
        {
            std::lock_guard lock(toldMutex);
            EXPECT_EQ(told.size(), 1u);
            if (!told.empty()) {
                EXPECT_EQ(told.front().kind, c.told);
                EXPECT_TRUE(told.front().file.startsWith(c.toldFile)) << told.front().file.toStdString();
            }
        }

        const auto after = snapshot(dir.path());
        if (c.untouched) {
            for (const auto& [path, was] : before) {
                SCOPED_TRACE(path.toStdString());
                EXPECT_TRUE(after.count(path));
                if (!after.count(path)) continue;
                EXPECT_EQ(std::get<0>(after.at(path)), std::get<0>(was)) << "mode";
                EXPECT_EQ(std::get<1>(after.at(path)), std::get<1>(was)) << "owner";
                EXPECT_EQ(std::get<2>(after.at(path)), std::get<2>(was)) << "bytes";
            }
            EXPECT_EQ(after.size(), before.size()) << "nothing made where it may not be";
        } else {
            EXPECT_EQ(setAside().size(), 1);
            if (!setAside().isEmpty()) {
                EXPECT_EQ(std::get<2>(before.at(file)),
                          hashOf(folder + QLatin1Char('/') + setAside().constFirst()))
                    << "the damaged file's bytes are kept";
            }
            EXPECT_EQ(std::get<0>(after.at(folder)), std::get<0>(before.at(folder)));
        }
    }
    readOnlyDisk.reset();
    chmod(QFile::encodeName(data).constData(), 0700);
    chmod(QFile::encodeName(folder).constData(), 0700);
}

// Copying back from a damaged database of many entries runs beside the search, which
// answers meanwhile; a copy cut short by Quit goes on at the next start.
TEST_F(SqliteTextIndexPlacesTest, EntriesThatStillReadComeBackWhileSearchesAnswer) {
    constexpr int RECEIPTS = 3000;
    writeReceipts(file, RECEIPTS);
    damagePages(file, 12);
    const QByteArray damaged = hashOf(file);

    // The copy's reads of the damaged file are held until the test has searched.
    struct Hold {
        std::atomic<bool> held = false;
        std::atomic<bool> release = false;
    } hold;
    const auto holdCopy = [&](sqlite3* db) {
        if (!QByteArray(sqlite3_db_filename(db, "main")).contains(SqliteTextIndex::SET_ASIDE_SUFFIX)) return;
        sqlite3_progress_handler(
            db, 100,
            [](void* context) {
                auto* hold = static_cast<Hold*>(context);
                hold->held = true;
                while (!hold->release)
                    std::this_thread::yield();
                return 0;
            },
            &hold);
    };
    {
        SqliteTextIndex index(file, lowerCase, holdCopy);
        ASSERT_TRUE(waitFor([&] { return hold.held.load(); }));
        // The copy is under way and searches answer: with what is there so far.
        index.setText(QStringLiteral("/new.png"), QStringLiteral("Fresh capture"));
        EXPECT_EQ(pathsContaining(index, QStringLiteral("fresh")), QStringList{QStringLiteral("/new.png")});
        EXPECT_LT(pathsContaining(index, QStringLiteral("receipt")).size(), RECEIPTS / 2);
        // An entry written since is newer than its old text: it stays.
        index.setText(receiptPath(1), QStringLiteral("Rewritten"));
        hold.release = true;
    }
    ASSERT_EQ(setAside().size(), 1);
    const QString aside = folder + QLatin1Char('/') + setAside().constFirst();

    SqliteTextIndex index(file, lowerCase);
    ASSERT_TRUE(waitFor([&] {
        return pathsContaining(index, QStringLiteral("receipt")).size() >= RECEIPTS * 9 / 10;
    })) << pathsContaining(index, QStringLiteral("receipt")).size();
    const QMap<QString, QString> texts = index.texts();
    EXPECT_EQ(texts.value(QStringLiteral("/new.png")), QStringLiteral("Fresh capture"));
    EXPECT_EQ(texts.value(receiptPath(1)), QStringLiteral("Rewritten"));
    for (auto entry = texts.cbegin(); entry != texts.cend(); ++entry) {
        if (entry.key().startsWith(QStringLiteral("/shots/")) && entry.key() != receiptPath(1)) {
            EXPECT_EQ(entry.value(), receiptText(QFileInfo(entry.key()).baseName().toInt()));
        }
    }
    EXPECT_EQ(hashOf(aside), damaged) << "the set-aside file keeps its bytes";
    EXPECT_EQ(setAside().size(), 1) << "set aside once";
}

} // namespace
