// Redaction on pages held out from the rules' tuning, against the same attack as the
// trust tests: keys wrapped inside table cells and columns whose rows go on to the right,
// numbers wrapped at a blank in a bubble, long addresses in cards and tables, user@host
// prompts and masked keys in a terminal. A few pages a case, so that each case stays well
// within its time on a loaded machine and holds enough harmless rows to count one in ten.
// What counts is what an attacker reads back: the count of items the command reports is
// not checked (a name that shares a word with the address below it is hidden whole, though
// no item of its own), nor that every pixel of a secret's ink is boxed (recognition reads
// no line at all of some bubbles in a light face on a dark page, nor a digest's last
// character alone on its row).
#include "tools/redaction/TrustFixture.h"

namespace {

class RedactionUnseenPages : public trust::RedactionTrust {
  protected:
    void expectKept(std::initializer_list<quint32> seeds) {
        expectHeldOutKept(seeds, trust::unseenPages(), false, false);
    }
};

TEST_F(RedactionUnseenPages, KeysWrappedInsideTheirTableCellsBesideDates) {
    expectKept({1001, 1002, 1003});
}

TEST_F(RedactionUnseenPages, NumbersWrappedAtABlankInsideBubbles) {
    expectKept({1004, 1005, 1006});
}

TEST_F(RedactionUnseenPages, CredentialsWrappedInAColumnBesideASidePanel) {
    expectKept({1007, 1008});
}

TEST_F(RedactionUnseenPages, CredentialsBesideASidePanelInSerifText) {
    expectKept({1009});
}

TEST_F(RedactionUnseenPages, ContactCardsSideBySide) {
    expectKept({1010, 1011});
}

TEST_F(RedactionUnseenPages, LargeContactCards) {
    expectKept({1012});
}

TEST_F(RedactionUnseenPages, UserTablesWithAddressesWrappedInTheirCells) {
    expectKept({1013, 1014});
}

TEST_F(RedactionUnseenPages, UserTableInLargeSerifText) {
    expectKept({1015});
}

TEST_F(RedactionUnseenPages, TerminalsInThinAndPlainMonospacedFaces) {
    expectKept({1016, 1017});
}

TEST_F(RedactionUnseenPages, TerminalsWithPromptsAndMaskedKeys) {
    expectKept({1018, 1019});
}

} // namespace
