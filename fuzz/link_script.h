#pragma once
// A fuzz input read as what happens on the café's network and at the
// counter: protocol text sent by up to three workstations, with the
// moments between the messages in which the counter's half-second tick
// runs, a link drops or comes again, time passes or the operator sells time,
// deletes a sale or takes a payment.
//
// The first byte chooses how the text travels: below 0x80, in pieces of 1 to
// 64 bytes (1 + byte % 64), each handled by the server before the next is
// sent; from 0x80 up, every stretch of text in one write (of at most the
// 16 KiB the server reads at once: a longer one in such writes, each
// handled before the next). The rest is text,
// in which a line feed followed by one character is a step of its own:
//
//   "\n1" "\n2" "\n3"  the text that follows comes from that workstation
//                      (the first one until another is chosen)
//   "\n."              a tick of the state timer (the write-back pass)
//   "\n~"              the liveness limit passes without a report, then a
//                      tick: workstations that stayed silent are dropped
//   "\n!"              the chosen workstation's link drops
//   "\n+"              the chosen workstation connects again, its earlier
//                      connection left open (a link the server has not seen
//                      break yet)
//   "\n@"              the chosen workstation's next connections come from
//                      the next address: 127.0.0.1 (each workstation's
//                      first), 127.0.0.2 … 127.0.0.8, then 127.0.0.1 again
//                      (the café's shares and turns are between addresses)
//   "\n$"              the operator takes the payment of the chosen
//                      workstation's last session
//   "\n-"              the operator cancels the charge of the chosen
//                      workstation's last session
//   "\n*"              the operator sells an hour to the card or member of
//                      the chosen workstation's session, or to its
//                      self-service balance, as the recharge dialog does
//                      (to the session while it runs)
//   "\nq"              the same with a quarter of an hour
//   "\ne"              the operator ends the use of the chosen workstation's
//                      record, as the console's end of use does once he
//                      answered Yes (a workstation coming back on a newer
//                      connection has it carried to that one)
//   "\np"              the operator pauses it, as the console's pause does
//   "\n/"              the operator deletes the last sale to that card or
//                      member, as the history window does, answering No
//                      to its question about a sale handed to a session
//                      whose workstation left
//   "\n?"              the same, answering Yes
//   "\n>"              twelve minutes pass without a tick (a break: the
//                      counter's program is busy, or the café's network down)
//   "\n,"  "\n)"  "\n]"  a second, a minute, twenty minutes pass without a
//                      tick (the time between two reports; a workstation
//                      whose clock runs ahead reports a little more used)
//   "\n0"              the keep-credit constants become 0: a session's end
//                      clears its account
//   "\nc"  "\nm"      the card's constant 0 and the member's 1, or the
//                      other way round
//   "\nk"              both constants 1 again: the account keeps its credit
//   "\n%"              the café's time ratios ("Off peak ratio",
//                      "Disconnected/connected") 100 % each
//   "\n("  "\n{"  "\n<"  the ratios 50 % and 150 %, 200 % and 0 %, 50 % and
//                      80 %: a count may fall 1.5 or 2 times as fast as
//                      time, or no faster (the largest of them, never below
//                      100 %), and a post-paid session's off-peak and
//                      disconnected times are billed at them
//   "\nt"  "\nT"      the café's post-paid tariff of an hour is written at
//                      60, or at 30 (added the first time), as the tariff
//                      editor writes it, the options not saved: a
//                      workstation is sent it as it connects
//   "\nx"              the text since the last step stands sixteen times
//                      over (kRepeats, up to 64 KiB): "\nx\nx" after two
//                      reports sends 512 (a flood past what is kept while
//                      a resume waits)
//   "\n^"              the program is killed and started again: what it
//                      held in memory goes unbooked, the database stays,
//                      every link is gone (the workstations connect again
//                      with their next text)
//   "\n_"              the program stops in order and is started again:
//                      its shutdown stops the server (every resume that
//                      waits for an earlier connection decided at once,
//                      what was kept behind it handled), closes every
//                      connected workstation's session and cuts its link
//                      without a word; then it starts on the same database
//                      as after "\n^"
//   "\nA" … "\nN"      a stored row of the chosen workstation's newest
//                      counted session is damaged (damage.h): its count
//                      -0.5, 1e300, infinite, counted a day from now, its
//                      link 0; its newest sale not taken in -0.1, 1e300, or
//                      another account's; its still total -0.5, its still
//                      time since its moment above that total, its use in
//                      all 1e300; that sale handed against a count a day
//                      from now, its use up to it -0.1, its still time up
//                      to it 1e300
//
// A line feed followed by any other character (or ending the input) is
// dropped. A workstation connects when its first text is sent, and again
// when its text follows a drop.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzlink {

// How many times "\nx" repeats the text before it, while that makes no
// more than kMostRepeated bytes (beyond, it repeats nothing).
inline constexpr int kRepeats = 16;
inline constexpr qsizetype kMostRepeated = 1 << 16;

struct Step {
    enum Kind {
        Text, Choose, Tick, Silence, Drop, Reconnect, Address, Pay, Cancel, Sell, DeleteSale, EndUse, Pause, Wait,
        KeepCredit, Ratios, Tariff, Damage, Kill, Stop
    };
    Kind kind = Text;
    int peer = 0;      // Choose: 0 to 2
    qint64 ms = 0;     // Wait: the time that passes; Sell: the time sold
    char damage = 0;   // Damage: its character (damage.h)
    bool confirmed = false;                          // DeleteSale: Yes to the question
    bool cardKeeps = true, memberKeeps = true;       // KeepCredit: the constants (1 or 0)
    qint16 offPeak = 100, disconnected = 100;        // Ratios: whole percents
    float price = 0;                                 // Tariff: the price of an hour
    QByteArray text;   // Text
};

struct Script {
    // 0: each stretch of text in one write.
    int pieceSize = 0;
    std::vector<Step> steps;
};

Script readScript(const uint8_t* data, size_t size);

// A sale at the counter: the time sold (in days), at 25 the hour.
struct Sale {
    double time = 0;
    float price() const { return static_cast<float>(time * 24 * 25); }
    QString label() const { return time * 24 >= 1 ? QStringLiteral("1 hour") : QStringLiteral("15 minutes"); }
};

}  // namespace fuzzlink
