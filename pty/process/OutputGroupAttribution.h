#pragma once

#include <sys/types.h>

namespace TermPTY {

// Which process group a stretch of output read from a terminal is taken to come from. The
// reader samples the terminal's foreground group just after reading each stretch, so a stretch
// was written between the sample before it and its own: where both name one group, it is that
// group's. Where they differ the foreground changed while the stretch was written, and its bytes
// may be either group's:
// - the shell gave the terminal to a program: the program's (its first output; the shell writes
//   nothing once it has handed the terminal over);
// - a program gave it back to the shell: the program's last output, if that program was the
//   last group seen writing a whole stretch (it was writing up to the change: a flood whose end
//   was read only after it exited); otherwise the shell's (a program that wrote nothing seen, as
//   `stty` before a builtin's `printf` of a question, never takes the shell's output);
// - one program to another (the shell ran the next in between): the later program's.
// A tail goes on through the stretches read after it without a pause (the kernel held more than
// one stretch). A stretch in which the shell's output follows a program's tail is the program's
// as a whole; such stretches are marked, so that the shell's marks, where it prints them, can
// still give a prompt's own questions to the shell.
// Sampling before a read as well, with the count unread at the master then, would tell no more:
// those bytes too were written before the sample, by either group.
// Limits: a group that held the terminal only between two samples (a program that ran and
// exited within one pause of the reader) is never seen and its output is taken for the group
// around it; a group that was handed the terminal and back twice within one stretch counts once;
// a builtin's question read in one stretch with the tail of the program before it is taken for
// that program's (where the shell marks commands, the marks decide). The first stretch of a
// terminal is its sample's.
class OutputGroupAttribution {
public:
    struct Stretch {
        pid_t group = -1;
        // Taken for the program before the shell, which held the terminal when it was read.
        bool programTail = false;
        bool operator==(const Stretch&) const = default;
    };

    // The shell's group, -1 where there is none.
    explicit OutputGroupAttribution(pid_t shellGroup) : shell_(shellGroup) {}

    // The stretch just read, given the foreground group sampled after it (below 0 when the
    // terminal has none or it could not be told: the stretch is then the earlier sample's), and
    // whether it was read on from the stretch before without a pause.
    Stretch read(pid_t sampledAfter, bool readOn);

private:
    const pid_t shell_;
    pid_t previous_ = -1;    // the sample after the stretch before
    pid_t lastWriter_ = -1;  // the group of the latest stretch with one group at both ends
    Stretch last_;           // the stretch before
};

}  // namespace TermPTY
