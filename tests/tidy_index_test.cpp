// The tidy step's speed machinery against brute-force searches: the lead
// index of the first passes, and the label-name search of the label pass.
#include "objects/IndexedListing.h"
#include "objects/LabelSearch.h"
#include "tests/RawListingGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vo::tidy {
namespace {

using gen::Dice;

// Texts from a few leads, label lines among them, so that searches meet
// many lines of one lead and label.
std::string SomeLine(Dice& Roll) {
    static const char* const Leads[] = {"0100", "0105", "010", "01", "", "LABE", "0100: "};
    switch (Roll.Below(4)) {
    case 0:
        return "LABEL Label" + std::string(Leads[Roll.Below(3)]);
    default:
        return std::string(Leads[Roll.Below(7)]) + (Roll.OneIn(2) ? ": FLIP" : "");
    }
}

// The listing in list order, searched line by line.
struct PlainList {
    std::vector<int> Order;
    std::vector<std::string> Text; // by node

    std::size_t PlaceOf(int Node) const {
        return static_cast<std::size_t>(std::find(Order.begin(), Order.end(), Node) -
                                        Order.begin());
    }
    int FirstAfter(int After, auto&& Matches) const {
        const std::size_t From = After == IndexedListing::End ? 0 : PlaceOf(After) + 1;
        for (std::size_t k = From; k < Order.size(); ++k)
            if (Matches(Text[static_cast<std::size_t>(Order[k])]))
                return Order[k];
        return IndexedListing::End;
    }
};

TEST(LeadIndex, FindsWhatAScanFinds) {
    for (std::uint64_t Seed = 1; Seed <= 60; ++Seed) {
        Dice Roll(Seed);
        Listing Start(Roll.Below(40));
        for (std::string& Line : Start)
            Line = SomeLine(Roll);
        ListingStore Store(Start);
        IndexedListing List(Store);
        PlainList Plain;
        for (std::size_t k = 0; k < Start.size(); ++k) {
            Plain.Order.push_back(static_cast<int>(k));
            Plain.Text.push_back(Start[k]);
        }
        for (int Step = 0; Step < 400; ++Step) {
            const int Some = Plain.Order.empty() || Roll.OneIn(8)
                                 ? IndexedListing::End
                                 : Plain.Order[Roll.Below(Plain.Order.size())];
            switch (Roll.Below(4)) {
            case 0: { // insert before a line, or at the end; now and then many
                      // lines in one place, so that the order tags run out there
                for (int Count = Roll.OneIn(20) ? 100 : 1; Count > 0; --Count) {
                    const std::string Text = SomeLine(Roll);
                    const int Added = List.InsertBefore(Some, Text);
                    ASSERT_EQ(Added, static_cast<int>(Plain.Text.size()));
                    Plain.Text.push_back(Text);
                    const auto Place =
                        Some == IndexedListing::End
                            ? Plain.Order.end()
                            : Plain.Order.begin() + static_cast<long>(Plain.PlaceOf(Some));
                    Plain.Order.insert(Place, Added);
                }
                break;
            }
            case 1: // change a line
                if (Some != IndexedListing::End) {
                    const std::string Text = SomeLine(Roll);
                    List.Replace(Some, Text);
                    Plain.Text[static_cast<std::size_t>(Some)] = Text;
                }
                break;
            case 2: { // the first line of a lead after a line
                const std::string Lead = std::string(FirstFour(SomeLine(Roll)));
                EXPECT_EQ(List.FirstLeadAfter(Some, Lead),
                          Plain.FirstAfter(
                              Some, [&](const std::string& T) { return FirstFour(T) == Lead; }))
                    << "seed " << Seed << " step " << Step << " lead " << Lead;
                break;
            }
            default: { // the first label line of a text after a line
                const std::string Label = SomeLine(Roll);
                if (!Label.starts_with("LABEL "))
                    break;
                EXPECT_EQ(List.FirstLabelAfter(Some, Label),
                          Plain.FirstAfter(Some, [&](const std::string& T) { return T == Label; }))
                    << "seed " << Seed << " step " << Step;
                break;
            }
            }
            if (HasFailure())
                return;
        }
        // The order of the lines, and the places compared through the tags.
        std::vector<int> Walked;
        for (int At = List.First(); At != IndexedListing::End; At = List.Next(At))
            Walked.push_back(At);
        ASSERT_EQ(Walked, Plain.Order);
        for (std::size_t k = 0; k + 1 < Walked.size(); ++k)
            EXPECT_TRUE(List.Before(Walked[k], Walked[k + 1]));
    }
}

// Label names found in lines that stay and in lines that come and go, against
// a search of every line for every name.
TEST(LabelSearch, FindsWhatAScanFinds) {
    for (std::uint64_t Seed = 1; Seed <= 200; ++Seed) {
        Dice Roll(Seed * 3 + 1);
        const auto Word = [&Roll] {
            static const char* const Pieces[] = {"Label", "01", "0", "1", "LABEL ", "a", "ab"};
            std::string W;
            for (std::size_t k = 1 + Roll.Below(3); k > 0; --k)
                W += Pieces[Roll.Below(7)];
            return W;
        };
        std::vector<std::string> Names(1 + Roll.Below(8));
        for (std::string& Name : Names)
            Name = Word();
        std::vector<std::string> Fixed(Roll.Below(6));
        for (std::string& Line : Fixed)
            Line = Word() + Word();
        std::vector<std::string> Counted(Roll.Below(6));
        for (std::string& Line : Counted)
            Line = Word() + Word();

        NameSearch Search;
        std::vector<int> States;
        for (const std::string& Name : Names)
            States.push_back(Search.AddName(Name));
        Search.Finish();
        for (const std::string& Line : Fixed)
            Search.MarkFixed(Line);
        Search.FinishFixed();
        std::vector<bool> In(Counted.size(), false);
        for (int Step = 0; Step < 30; ++Step) {
            const std::size_t k = Roll.Below(Counted.size() + 1);
            if (k < Counted.size()) {
                Search.Count(Counted[k], In[k] ? -1 : 1);
                In[k] = !In[k];
            }
            for (std::size_t n = 0; n < Names.size(); ++n) {
                bool Expected = false;
                for (const std::string& Line : Fixed)
                    Expected = Expected || Line.find(Names[n]) != std::string::npos;
                for (std::size_t c = 0; c < Counted.size(); ++c)
                    Expected =
                        Expected || (In[c] && Counted[c].find(Names[n]) != std::string::npos);
                ASSERT_EQ(Search.Named(States[n]), Expected)
                    << "seed " << Seed << " name " << Names[n];
            }
        }
    }
}

} // namespace
} // namespace vo::tidy
