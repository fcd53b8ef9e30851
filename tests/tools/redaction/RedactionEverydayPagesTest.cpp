// Redaction on pages of everyday tools held out from the rules' tuning, in families and
// faces no other corpus draws in, against the same attack as the trust tests: a billing
// table and a mail client beside side menus, an env file, release notes with short
// commit hashes, a slide of two columns and a password manager with a selected row.
// Nothing may be read back, and at most one harmless value in ten may be hidden. As on
// the other unseen pages, the count of items the command reports is not checked, nor
// that every pixel of a secret's ink is boxed.
#include "tools/redaction/TrustFixture.h"

namespace {

class RedactionEverydayPages : public trust::RedactionTrust {
  protected:
    void expectKept(std::initializer_list<quint32> seeds) {
        expectHeldOutKept(seeds, trust::everydayPages(), false, false);
    }
};

TEST_F(RedactionEverydayPages, BillingTablesBesideASideMenu) {
    expectKept({3001, 3002});
}

TEST_F(RedactionEverydayPages, EnvFilesInMonospacedFaces) {
    expectKept({3003, 3004});
}

TEST_F(RedactionEverydayPages, ReleaseNotesWithShortHashes) {
    expectKept({3005, 3006});
}

TEST_F(RedactionEverydayPages, SlidesOfTwoColumns) {
    expectKept({3007, 3008});
}

TEST_F(RedactionEverydayPages, MailClientsBesideTheirFolders) {
    expectKept({3009, 3010});
}

TEST_F(RedactionEverydayPages, PasswordManagersWithASelectedRow) {
    expectKept({3011, 3012});
}

} // namespace
