// The processor's run loop: prefixes, the one-byte opcodes, interrupts,
// single-stepping and the stops. The instruction groups that share one
// opcode byte are in cpu_groups.h, the 0Fh page in cpu_extended.cpp.
#include "machine/pc/cpu.h"

#include "machine/pc/cpu_alu.h"
#include "machine/pc/cpu_executor.h"
#include "machine/pc/cpu_groups.h"

namespace machine {

// Executes 16-bit x86 code against a memory and a host, one budgeted run at a time. A run builds a
// CpuExecutor on the Cpu, loops fetching an opcode and switching on it, and returns how many
// instructions were counted and why it stopped. Two flags keep the loop short: boundaryWork_ asks
// for the checks made before an instruction, attention_ for those made after it. Handlers don't
// leave the loop themselves: they record a fault, halt or stop, and the end of the instruction
// acts on it. Requests made between runs wait in the Cpu until the next run looks at them.
Cpu::Cpu(Memory& memory, CpuHost& host) : memory_(memory), host_(host) {}

// Runs until the budget is spent or something stops it. SP = 0 in the recorded segment is the one
// state in which stackFull_ is kept; with another SP or SS the mark would describe a stack no
// longer in use, so it is dropped before the executor is built.
Cpu::RunResult Cpu::run(std::uint64_t budget) {
    // The caller may have given another stack.
    if (state_.reg16(kESP) != 0 || state_.sreg[kSS] != stackFullSegment_) stackFull_ = false;
    CpuExecutor executor(*this);
    Cpu::RunResult result = executor.run(budget);
    // Called however the run ended, so the early returns inside the executor's loop need no
    // cleanup of their own.
    executor.finish();
    return result;
}

// Queues a hardware interrupt for the run loop, which takes it once IF is set and no interrupt
// shadow holds. A vector already waiting is not queued twice: with 8 and 9 pending, another
// request for 8 changes nothing. When the queue is full the request is dropped without notice to
// the caller.
void Cpu::requestInterrupt(std::uint8_t vector) {
    for (int i = 0; i < pendingCount_; ++i)
        if (pending_[i] == vector) return;
    if (pendingCount_ < kMaxPendingInterrupts) pending_[pendingCount_++] = vector;
}

// Enters a handler at once, whatever IF says and without using the queue. It is meant for use
// between runs: it works on the saved state and builds an executor of its own.
void Cpu::interrupt(std::uint8_t vector) {
    if (state_.reg16(kESP) != 0 || state_.sreg[kSS] != stackFullSegment_) stackFull_ = false;
    CpuExecutor executor(*this);
    if (executor.enterInterrupt(vector, state_.ip())) {
        executor.syncOut();
    } else {
        // No run is active to report the fault, so it is parked here. The next run returns it
        // before executing an instruction.
        fault_ = {CpuFault::StackWrap, state_.sreg[kCS], state_.ip()};
        faultPending_ = true;
    }
}

// Builds the real-mode interrupt frame and loads CS and s_.eip from the vector. It leaves ip_
// alone: a caller inside the loop must copy s_.eip to ip_ and call csChanged, or fetching goes on
// at the old address. False means the frame did not fit and nothing was changed.
bool CpuExecutor::enterInterrupt(std::uint8_t vector, std::uint32_t returnIp) {
    // The frame is three words, 6 bytes, even with an operand-size prefix. Checking the whole of
    // it first avoids a half-pushed frame.
    if (!canPush(6)) return false;
    push<16>(s_.eflags & 0xFFFF);
    push<16>(s_.sreg[kCS]);
    push<16>(returnIp);
    // Cleared only after the flags were pushed, so that the handler starts with interrupts and
    // single-stepping off while its IRET brings the old values back.
    s_.eflags &= ~static_cast<std::uint32_t>(kFlagIF | kFlagTF);
    // A vector table entry is four bytes, offset first and then segment. With the table at 0,
    // vector 10h has its offset at 40h and its segment at 42h. Each byte address is masked
    // separately, so an entry at the end of the address space wraps.
    std::uint32_t entry = (cpu_.idtr_.base + std::uint32_t{vector} * 4) & kAddressMask;
    auto word = [&](std::uint32_t at) {
        return static_cast<std::uint16_t>(mem_[at & kAddressMask] | (mem_[(at + 1) & kAddressMask] << 8));
    };
    s_.eip = word(entry);
    s_.sreg[kCS] = word(entry + 2);
    return true;
}

// Raises a processor exception that returns to startIp_, the start of the instruction with its
// prefixes. A handler that simply returns therefore runs the same instruction again, unlike
// softwareInterrupt, whose return address lies after it.
void CpuExecutor::exception(std::uint8_t vector) {
    if (!enterInterrupt(vector, startIp_)) return fault(CpuFault::StackWrap);
    // softInterrupt_ keeps the end of this instruction from adding a single-step trap on top of
    // the handler just entered; attention_ makes the loop get to that check.
    softInterrupt_ = attention_ = true;
    ip_ = s_.eip;
    csChanged();
}

// Called once the instruction's bytes are all fetched, so ip_ is already the address of the next
// instruction and serves as the return address.
void CpuExecutor::softwareInterrupt(std::uint8_t vector) {
    if (!enterInterrupt(vector, ip_)) return fault(CpuFault::StackWrap);
    softInterrupt_ = attention_ = true;
    ip_ = s_.eip;
    csChanged();
}

// Works out the offset and segment of a memory operand from mod_ and rm_. It fetches the SIB and
// displacement bytes on the way, so an immediate operand can be fetched only after this has run.
void CpuExecutor::decodeAddress() {
    eaBaseIsEsp_ = false;
    const std::uint32_t* g = s_.gpr;
    std::uint32_t off = 0;
    int seg = kDS;
    if (!a32_) {
        // The 16-bit forms add whole 32-bit registers and cut the sum to 16 bits at the end. The
        // low half of a sum does not depend on the upper halves: EBX = 1FFFFh and ESI = 2 give
        // 20001h, hence offset 0001h, the same as BX + SI.
        switch (rm_) {
            case 0:
                off = g[kEBX] + g[kESI];
                break;
            case 1:
                off = g[kEBX] + g[kEDI];
                break;
            case 2:
                // Forms built on BP default to the stack segment, the others to DS.
                off = g[kEBP] + g[kESI], seg = kSS;
                break;
            case 3:
                off = g[kEBP] + g[kEDI], seg = kSS;
                break;
            case 4:
                off = g[kESI];
                break;
            case 5:
                off = g[kEDI];
                break;
            case 6:
                // With mod 0 this encoding is a plain 16-bit offset in DS, not [BP]. A program
                // addresses [BP] with mod 1 and a displacement of 0.
                if (mod_ == 0)
                    off = fetch16();
                else
                    off = g[kEBP], seg = kSS;
                break;
            default:
                off = g[kEBX];
                break;
        }
        if (mod_ == 1)
            off += fetchSigned8();
        else if (mod_ == 2)
            off += fetch16();
        eaOff_ = off & 0xFFFF;
    } else {
        if (rm_ == 4) {
            std::uint32_t sib = fetch8();
            std::uint32_t index = (sib >> 3) & 7, base = sib & 7;
            // Index 4 means no index, so ESP cannot be scaled. SIB 88h, for example, has scale 2,
            // index 1 and base 0: ECX * 4 + EAX.
            if (index != 4) off = g[index] << (sib >> 6);
            // Base 5 with mod 0 stands for a 32-bit displacement in place of EBP, and the segment
            // then stays DS.
            if (base == 5 && mod_ == 0) {
                off += fetch32();
            } else {
                off += g[base];
                // Only the base register selects the stack segment; EBP used as an index leaves DS
                // in place.
                if (base == kESP || base == kEBP) seg = kSS;
                // Noted for POP to memory, which has to correct an ESP-based offset after the
                // stack pointer has moved.
                eaBaseIsEsp_ = base == kESP;
            }
        } else if (rm_ == 5 && mod_ == 0) {
            off = fetch32();
        } else {
            off = g[rm_];
            if (rm_ == kEBP) seg = kSS;
        }
        if (mod_ == 1)
            off += fetchSigned8();
        else if (mod_ == 2)
            off += fetch32();
        eaOff_ = off;
    }
    eaSeg_ = dataSeg(seg);
}

// Hands a host service call to the host. The trap is four bytes, FEh, 38h and a 16-bit number: FE
// 38 05 00 calls service 5.
void CpuExecutor::trapCallback() {
    fetch8();  // the 38h that marks the trap
    auto number = static_cast<std::uint16_t>(fetch16());
    // The host works on the Cpu, not on this executor, so the position after the trap is stored
    // and the state written out before the call, then read back after it. Without the read back
    // the loop would go on with values from before the service.
    s_.eip = ip_;
    syncOut();
    cpu_.host_.callback(cpu_, number);
    syncIn();
    attention_ = true;  // the service may have stopped the run
}

// Loads a register and a segment register from a far pointer in memory, for LES and LDS. The
// offset comes first and the selector 2 or 4 bytes later, depending on the operand size. A
// register operand has no room for both, so it is undefined.
void CpuExecutor::loadFarPointer(int seg) {
    decodeModRM();
    if (mod_ == 3) return fault(CpuFault::UndefinedOpcode);
    if (op32_) {
        std::uint32_t off = readRM<32>();
        // The offset has to be read before this assignment: for LDS the pointer itself is usually
        // addressed through DS, which changes here.
        s_.sreg[seg] = static_cast<std::uint16_t>(loadAfterOperand<16>(4));
        setReg<32>(reg_, off);
    } else {
        std::uint32_t off = readRM<16>();
        s_.sreg[seg] = static_cast<std::uint16_t>(loadAfterOperand<16>(2));
        setReg<16>(reg_, off);
    }
}

// The six forms of one arithmetic row (r/m,reg; reg,r/m; acc,imm in bytes
// and words), with the operation known when compiling.
#define ARITHMETIC_ROW(op)                                             \
    case (op)*8 + 0:                                                   \
        arithmeticForm<8, op>(0);                                      \
        break;                                                         \
    case (op)*8 + 2:                                                   \
        arithmeticForm<8, op>(1);                                      \
        break;                                                         \
    case (op)*8 + 4:                                                   \
        arithmeticForm<8, op>(2);                                      \
        break;                                                         \
    case (op)*8 + 1:                                                   \
        op32_ ? arithmeticForm<32, op>(0) : arithmeticForm<16, op>(0); \
        break;                                                         \
    case (op)*8 + 3:                                                   \
        op32_ ? arithmeticForm<32, op>(1) : arithmeticForm<16, op>(1); \
        break;                                                         \
    case (op)*8 + 5:                                                   \
        op32_ ? arithmeticForm<32, op>(2) : arithmeticForm<16, op>(2); \
        break

// A short conditional jump, its condition known when compiling.
#define SHORT_JUMP(cc)                             \
    case 0x70 + (cc): {                            \
        std::uint32_t d = fetchSigned8();          \
        if (conditionHolds<cc>()) relativeJump(d); \
        break;                                     \
    }

// One case label for each of eight consecutive opcodes.
#define CASE8(first)  \
    case (first):     \
    case (first) + 1: \
    case (first) + 2: \
    case (first) + 3: \
    case (first) + 4: \
    case (first) + 5: \
    case (first) + 6: \
    case (first) + 7

// The interpreter loop. The returned count covers completed instructions plus repeated string
// iterations, and each return leaves ip_ at an instruction boundary. Code added here must raise
// boundaryWork_ for anything to be examined before the next instruction and attention_ for
// anything to be examined after the current one; otherwise the loop passes over it.
Cpu::RunResult CpuExecutor::run(std::uint64_t budget) {
    // Counted in a local, so that it stays in a register.
    std::uint64_t executed = 0;
    ip_ = s_.eip & 0xFFFF;
    csChanged();
    // A stop asked for before the run is discarded here. Only one raised while the loop runs ends
    // it.
    cpu_.stopRequested_ = false;
    // A fault parked by Cpu::interrupt is given out once, with a count of 0, and must be returned
    // before fault_ is reset below.
    if (cpu_.faultPending_) {
        cpu_.faultPending_ = false;
        return {executed, CpuStop::Fault};
    }
    cpu_.fault_ = {};
    // An interrupt shadow, a queued interrupt or TF may be left from before this run, so the first
    // boundary has to look at them.
    if (cpu_.interruptShadow_ || cpu_.pendingCount_ || (s_.eflags & kFlagTF)) boundaryWork_ = true;
    while (executed < budget) {
        // Taken before any prefix is read. A fault or exception must point at the first prefix, so
        // that the whole instruction is named or run again.
        startIp_ = ip_;
        bool trapAfter = false;
        if (boundaryWork_) [[unlikely]] {
            // A hardware interrupt, unless the last instruction holds it off
            // for one more; code in the vector table; single-stepping.
            bool shadow = cpu_.interruptShadow_;
            // Copied and cleared at once: the shadow covers a single boundary, so just one
            // instruction runs before interrupts are considered again.
            cpu_.interruptShadow_ = false;
            // At most one interrupt is entered per boundary. Entry clears IF, so the others wait
            // until the handler sets IF again or returns.
            if (cpu_.pendingCount_ && !shadow && (s_.eflags & kFlagIF)) {
                std::uint8_t vector = cpu_.pending_[0];
                if (!enterInterrupt(vector, ip_)) {
                    cpu_.fault_ = {CpuFault::StackWrap, s_.sreg[kCS], static_cast<std::uint16_t>(ip_)};
                    return {executed, CpuStop::Fault};
                }
                // The request leaves the queue only after its frame was pushed; when the stack has
                // no room it stays pending. The rest move up in order: from 8, 9, 1Ch the count
                // drops to 2 and the queue becomes 9, 1Ch.
                --cpu_.pendingCount_;
                for (int i = 0; i < cpu_.pendingCount_; ++i) cpu_.pending_[i] = cpu_.pending_[i + 1];
                // The handler's first instruction runs in this same pass, so startIp_ must move
                // along with ip_. A fault in it would otherwise pair the new CS with the old IP.
                startIp_ = ip_ = s_.eip & 0xFFFF;
                csChanged();
            }
            // The 256 vectors of four bytes fill the first 400h bytes of memory. Execution there
            // is reported as a fault instead of running the table as code: 3FFh is refused, 400h
            // is accepted.
            if (((csBase_ + ip_) & kAddressMask) < 0x400) {
                cpu_.fault_ = {CpuFault::VectorTable, s_.sreg[kCS], static_cast<std::uint16_t>(ip_)};
                return {executed, CpuStop::Fault};
            }
            // After an SS load the trap waits for the next instruction too.
            trapAfter = (s_.eflags & kFlagTF) != 0;
            // TF is sampled before the instruction runs, so a POPF that sets TF is not itself
            // trapped; the instruction after it is. Attention is needed because an ordinary
            // instruction would skip the block that raises the trap.
            if (trapAfter) attention_ = true;
            // The checks stay on while an interrupt waits, even with IF clear, while TF is set, or
            // while CS lies where IP could reach the vector table. Otherwise the following
            // instructions skip this block.
            boundaryWork_ = cpu_.pendingCount_ || (s_.eflags & kFlagTF) || csNearVectorTable();
        }

        std::uint32_t& flags = s_.eflags;
        std::uint8_t opcode;
        int prefixes = 0;
    nextByte:
        opcode = fetch8();
        switch (opcode) {
            // ---- prefixes: note what they say and go on with the next byte
            case 0x26:
                // A later override simply replaces an earlier one, so of 26h 2Eh the second, CS,
                // applies.
                segOverride_ = kES;
                goto prefix;
            case 0x2E:
                segOverride_ = kCS;
                goto prefix;
            case 0x36:
                segOverride_ = kSS;
                goto prefix;
            case 0x3E:
                segOverride_ = kDS;
                goto prefix;
            case 0x64:
                segOverride_ = kFS;
                goto prefix;
            case 0x65:
                segOverride_ = kGS;
                goto prefix;
            case 0x66:
                op32_ = true;
                goto prefix;
            case 0x67:
                a32_ = true;
                // The mask goes with a32_: offsets now wrap at 32 bits instead of 16. Both return
                // to their 16-bit values at the end of the instruction.
                amask_ = 0xFFFFFFFFu;
                goto prefix;
            case 0xF0:
                goto prefix;  // LOCK: one processor, nothing to lock against
            case 0xF2:
            case 0xF3:
                // The prefix byte itself is kept, since F2h and F3h mean different things to the
                // string compares and scans.
                rep_ = opcode;
                goto prefix;

                // ---- arithmetic rows 00h-3Fh: ADD OR ADC SBB AND SUB XOR CMP
                ARITHMETIC_ROW(0);
                ARITHMETIC_ROW(1);
                ARITHMETIC_ROW(2);
                ARITHMETIC_ROW(3);
                ARITHMETIC_ROW(4);
                // The row number is also the operation: 5 gives cases 28h to 2Dh, SUB. The last
                // two opcodes of a row, here 2Eh and 2Fh, are not arithmetic forms and have cases
                // of their own.
                ARITHMETIC_ROW(5);
                ARITHMETIC_ROW(6);
                ARITHMETIC_ROW(7);

            // ---- segment registers on the stack
            case 0x06:
            case 0x0E:
            case 0x16:
            case 0x1E: {
                // The usual pattern for stack instructions: the room is checked for all the bytes
                // before the first one moves, so a refused instruction leaves the stack as it was.
                if (!canPush(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                // Bits 3 and 4 of the opcode are the segment register's number: 06h gives ES, 0Eh
                // CS, 16h SS and 1Eh DS. The pops below use the same rule, without 0Fh, which
                // opens the extended page.
                std::uint32_t v = s_.sreg[opcode >> 3];
                if (op32_)
                    push<32>(v);
                else
                    push<16>(v);
                break;
            }
            case 0x07:
            case 0x17:
            case 0x1F: {
                if (!canPop(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                s_.sreg[opcode >> 3] = static_cast<std::uint16_t>(op32_ ? pop<32>() : pop<16>());
                // A program loads SS and then SP in two instructions, and an interrupt between
                // them would push onto a mismatched stack. interruptShadow_ holds off hardware
                // interrupts and stackLoaded_ the single-step trap; the other two flags make the
                // loop reach the places where these are tested.
                if (opcode == 0x17) cpu_.interruptShadow_ = boundaryWork_ = stackLoaded_ = attention_ = true;
                break;
            }
            case 0x0F:
                extendedOpcode();
                break;

            // ---- decimal adjustments
            case 0x27:
                s_.setReg16(kEAX, alu::daa(s_.reg16(kEAX), flags));
                break;
            case 0x2F:
                s_.setReg16(kEAX, alu::das(s_.reg16(kEAX), flags));
                break;
            case 0x37:
                s_.setReg16(kEAX, alu::aaa(s_.reg16(kEAX), flags));
                break;
            case 0x3F:
                s_.setReg16(kEAX, alu::aas(s_.reg16(kEAX), flags));
                break;

                // ---- INC, DEC, PUSH, POP of a register
                CASE8(0x40) : if (op32_) setReg<32>(opcode & 7, alu::inc<32>(reg<32>(opcode & 7), flags));
                else setReg<16>(opcode & 7, alu::inc<16>(reg<16>(opcode & 7), flags));
                break;
                // The low three bits of the opcode number the register: 4Bh & 7 is 3, so it
                // decrements BX, or EBX with the operand-size prefix.
                CASE8(0x48) : if (op32_) setReg<32>(opcode & 7, alu::dec<32>(reg<32>(opcode & 7), flags));
                else setReg<16>(opcode & 7, alu::dec<16>(reg<16>(opcode & 7), flags));
                break;
                CASE8(0x50) : if (!canPush(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                // PUSH SP pushes SP as it was before the push (80286 and later).
                if (op32_)
                    push<32>(reg<32>(opcode & 7));
                else
                    push<16>(reg<16>(opcode & 7));
                break;
                CASE8(0x58) : if (!canPop(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                if (op32_)
                    setReg<32>(opcode & 7, pop<32>());
                else
                    setReg<16>(opcode & 7, pop<16>());
                break;

            // ---- 80186: PUSHA, POPA, BOUND, PUSH imm, IMUL imm, INS, OUTS
            case 0x60: {
                std::uint32_t size = opBytes();
                if (!canPush(8 * size)) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                std::uint32_t original[8];
                // The registers are copied first because each push lowers SP, and the SP slot must
                // hold the value from before the first one.
                for (int r = 0; r < 8; ++r) original[r] = s_.gpr[r];
                for (int r = 0; r < 8; ++r) {
                    if (op32_)
                        push<32>(original[r]);
                    else
                        push<16>(original[r] & 0xFFFF);
                }
                break;
            }
            case 0x61: {
                if (!canPop(8 * opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                for (int r = 7; r >= 0; --r) {
                    std::uint32_t v = op32_ ? pop<32>() : pop<16>();
                    // The slot is popped before it is skipped, so the four registers still to come
                    // read the right places. Loading it would move the stack in the middle of the
                    // sequence.
                    if (r == kESP) continue;  // the SP pushed is skipped
                    if (op32_)
                        setReg<32>(r, v);
                    else
                        setReg<16>(r, v);
                }
                break;
            }
            case 0x62: {
                decodeModRM();
                if (mod_ == 3) {
                    fault(CpuFault::UndefinedOpcode);
                    break;
                }
                // Sign-extended to 64 bits so that one signed comparison serves both sizes. Both
                // limits are inclusive: with limits FFFEh and 5, that is -2 to 5, an index of
                // FFFFh passes and 6 raises exception 5.
                std::int64_t index, lower, upper;
                if (op32_) {
                    index = alu::signExtend<32>(reg<32>(reg_));
                    lower = alu::signExtend<32>(readRM<32>());
                    upper = alu::signExtend<32>(loadAfterOperand<32>(4));
                } else {
                    index = alu::signExtend<16>(reg<16>(reg_));
                    lower = alu::signExtend<16>(readRM<16>());
                    upper = alu::signExtend<16>(loadAfterOperand<16>(2));
                }
                if (index < lower || index > upper) exception(5);
                break;
            }
            case 0x68:
            case 0x6A: {
                // 6Ah carries one byte that is sign-extended to the operand size, so 6A FF pushes
                // FFFFh. The immediate is fetched before anything is pushed.
                std::uint32_t v = opcode == 0x6A ? fetchSigned8() : (op32_ ? fetch32() : fetch16());
                if (!canPush(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                if (op32_)
                    push<32>(v);
                else
                    push<16>(v & 0xFFFF);
                break;
            }
            case 0x69:
            case 0x6B:
                // The immediate follows the ModR/M byte and its displacement, so decoding comes
                // first. In the word form the sign-extended byte of 6Bh is cut to 16 bits: FEh
                // becomes FFFEh, or -2.
                decodeModRM();
                if (op32_) {
                    std::uint32_t a = readRM<32>();
                    imulInto<32>(reg_, a, opcode == 0x6B ? fetchSigned8() : fetch32());
                } else {
                    std::uint32_t a = readRM<16>();
                    imulInto<16>(reg_, a, (opcode == 0x6B ? fetchSigned8() : fetch16()) & 0xFFFF);
                }
                break;
            case 0x6C:
            case 0x6E:
            case 0xA4:
            case 0xA6:
            case 0xAA:
            case 0xAC:
            case 0xAE:
                // The allowance for a repeated string instruction. It is what the budget has left,
                // 10 after 990 of 1000, so that a long repeat cannot overrun the run. While
                // single-stepping it is one, because the trap comes after each iteration.
                iterationLimit_ = trapAfter ? 1 : budget - executed;
                stringOp<8>(opcode);
                break;
            case 0x6D:
            case 0x6F:
            case 0xA5:
            case 0xA7:
            case 0xAB:
            case 0xAD:
            case 0xAF:
                iterationLimit_ = trapAfter ? 1 : budget - executed;
                if (op32_)
                    stringOp<32>(opcode);
                else
                    stringOp<16>(opcode);
                break;

                // ---- short conditional jumps
                SHORT_JUMP(0x0);
                // The displacement is fetched before the condition is tested, since ip_ must move
                // past it when the jump is not taken as well.
                SHORT_JUMP(0x1);
                SHORT_JUMP(0x2);
                SHORT_JUMP(0x3);
                SHORT_JUMP(0x4);
                SHORT_JUMP(0x5);
                SHORT_JUMP(0x6);
                SHORT_JUMP(0x7);
                SHORT_JUMP(0x8);
                SHORT_JUMP(0x9);
                SHORT_JUMP(0xA);
                SHORT_JUMP(0xB);
                SHORT_JUMP(0xC);
                SHORT_JUMP(0xD);
                SHORT_JUMP(0xE);
                SHORT_JUMP(0xF);

            // ---- the immediate group; 82h is the 8086's alias of 80h
            case 0x80:
            case 0x82:
                decodeModRM();
                immediateGroup<8>(reg_, fetch8());
                break;
            case 0x81:
                decodeModRM();
                if (op32_)
                    immediateGroup<32>(reg_, fetch32());
                else
                    immediateGroup<16>(reg_, fetch16());
                break;
            // The byte is sign-extended to the operand size, the short way to write small
            // constants: 83h with FFh uses FFFFh, where 81h would spend two bytes on it.
            case 0x83:
                decodeModRM();
                if (op32_)
                    immediateGroup<32>(reg_, fetchSigned8());
                else
                    immediateGroup<16>(reg_, fetchSigned8() & 0xFFFF);
                break;

            case 0x84:
                decodeModRM();
                // TEST keeps only the flags of the AND; the result is not written anywhere.
                alu::logic<8>(readRM<8>() & reg<8>(reg_), flags);
                break;
            case 0x85:
                decodeModRM();
                if (op32_)
                    alu::logic<32>(readRM<32>() & reg<32>(reg_), flags);
                else
                    alu::logic<16>(readRM<16>() & reg<16>(reg_), flags);
                break;
            case 0x86: {
                decodeModRM();
                // The old operand is held here while the register goes to its place. The register
                // is set last, as its old value is still needed for the write.
                std::uint32_t v = readRM<8>();
                writeRM<8>(reg<8>(reg_));
                setReg<8>(reg_, v);
                break;
            }
            case 0x87: {
                decodeModRM();
                if (op32_) {
                    std::uint32_t v = readRM<32>();
                    writeRM<32>(reg<32>(reg_));
                    setReg<32>(reg_, v);
                } else {
                    std::uint32_t v = readRM<16>();
                    writeRM<16>(reg<16>(reg_));
                    setReg<16>(reg_, v);
                }
                break;
            }

            // ---- MOV
            case 0x88:
                decodeModRM();
                writeRM<8>(reg<8>(reg_));
                break;
            case 0x89:
                decodeModRM();
                if (op32_)
                    writeRM<32>(reg<32>(reg_));
                else
                    writeRM<16>(reg<16>(reg_));
                break;
            case 0x8A:
                decodeModRM();
                setReg<8>(reg_, readRM<8>());
                break;
            case 0x8B:
                decodeModRM();
                if (op32_)
                    setReg<32>(reg_, readRM<32>());
                else
                    setReg<16>(reg_, readRM<16>());
                break;
            case 0x8C:
                decodeModRM();
                // Register numbers 6 and 7 name no segment register. In memory the selector takes
                // 16 bits even with an operand-size prefix; only a register destination is
                // widened.
                if (reg_ > kGS) {
                    fault(CpuFault::UndefinedOpcode);
                    break;
                }
                // To a register with a 32-bit operand the selector is zero-extended.
                if (mod_ == 3 && op32_)
                    setReg<32>(rm_, s_.sreg[reg_]);
                else
                    writeRM<16>(s_.sreg[reg_]);
                break;
            case 0x8D:
                decodeModRM();
                if (mod_ == 3) {
                    fault(CpuFault::UndefinedOpcode);
                    break;
                }
                // LEA stores the computed offset and does not read memory. With 16-bit addressing
                // the offset was already cut to 16 bits, so a 32-bit destination gets it
                // zero-extended.
                if (op32_)
                    setReg<32>(reg_, eaOff_);
                else
                    setReg<16>(reg_, eaOff_);
                break;
            case 0x8E:
                decodeModRM();
                // CS is refused because it can change only together with IP, through a far
                // transfer.
                if (reg_ > kGS || reg_ == kCS) {
                    fault(CpuFault::UndefinedOpcode);
                    break;
                }
                s_.sreg[reg_] = static_cast<std::uint16_t>(readRM<16>());
                // The same hold as for POP SS, so that the following load of SP is not separated
                // from this one.
                if (reg_ == kSS) cpu_.interruptShadow_ = boundaryWork_ = stackLoaded_ = attention_ = true;
                break;
            case 0x8F: {
                decodeModRM();
                if (reg_ != 0) {
                    fault(CpuFault::UndefinedOpcode);
                    break;
                }
                if (!canPop(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                // An address based on ESP is taken after the pop.
                std::uint32_t v = op32_ ? pop<32>() : pop<16>();
                // The address was worked out with ESP as it was before the pop. With ESP = 100h, a
                // word popped to [ESP+4] was decoded as 104h and goes to 106h.
                if (eaBaseIsEsp_) eaOff_ += opBytes();
                if (op32_)
                    writeRM<32>(v);
                else
                    writeRM<16>(v);
                break;
            }

            // ---- XCHG with the accumulator, conversions
            case 0x90:
                break;  // NOP (and PAUSE with F3h)
            case 0x91:
            case 0x92:
            case 0x93:
            case 0x94:
            case 0x95:
            case 0x96:
            case 0x97: {
                int r = opcode & 7;
                if (op32_) {
                    std::uint32_t v = reg<32>(r);
                    setReg<32>(r, reg<32>(kEAX));
                    setReg<32>(kEAX, v);
                } else {
                    std::uint32_t v = reg<16>(r);
                    setReg<16>(r, reg<16>(kEAX));
                    setReg<16>(kEAX, v);
                }
                break;
            }
            // Widens within the accumulator, AL to AX or AX to EAX: AL = 80h gives AX = FF80h.
            case 0x98:
                if (op32_)
                    setReg<32>(kEAX, static_cast<std::uint32_t>(alu::signExtend<16>(reg<16>(kEAX))));
                else
                    setReg<16>(kEAX, static_cast<std::uint32_t>(alu::signExtend<8>(reg<8>(kEAX))));
                break;
            case 0x99:
                if (op32_)
                    setReg<32>(kEDX, (reg<32>(kEAX) & 0x80000000u) ? 0xFFFFFFFFu : 0);
                else
                    setReg<16>(kEDX, (reg<16>(kEAX) & 0x8000u) ? 0xFFFFu : 0);
                break;

            // ---- far call and jump, returns
            case 0x9A: {
                // Offset and segment are both fetched before the return address is pushed, because
                // ip_ must by then point after the whole instruction.
                std::uint32_t off = op32_ ? fetch32() : fetch16();
                std::uint32_t seg = fetch16();
                if (!canPush(2 * opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                pushReturnAddress();
                farTransfer(seg, off);
                break;
            }
            case 0x9B:
                break;  // WAIT: no coprocessor, so no error is ever pending
            case 0x9C:
                if (!canPush(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                if (op32_)
                    push<32>(flags);
                else
                    push<16>(flags & 0xFFFF);
                break;
            case 0x9D:
                // The 16-bit form replaces only the low half of the flags. The upper half is
                // carried over, as loadFlags takes the full 32 bits.
                if (!canPop(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                if (op32_)
                    loadFlags(pop<32>());
                else
                    loadFlags((flags & 0xFFFF0000u) | pop<16>());
                break;
            case 0x9E: {
                constexpr std::uint32_t low = kFlagSF | kFlagZF | kFlagAF | kFlagPF | kFlagCF;
                // Byte register 4 is AH. Only the five flags in the mask come from it, so OF, DF,
                // IF and TF keep their values.
                flags = (flags & ~low) | (reg<8>(4) & low);
                break;
            }
            case 0x9F:
                // Bit 1 of the flags reads as 1 on this processor family, so it is set in the copy
                // given to AH.
                setReg<8>(4, (flags & 0xFF) | 0x2);
                break;

            // ---- MOV to and from a direct offset
            case 0xA0:
            case 0xA1:
            case 0xA2:
            case 0xA3: {
                // The length of the offset follows the address size, not the operand size: A1h has
                // a two-byte offset after 66h and a four-byte one after 67h.
                std::uint32_t off = a32_ ? fetch32() : fetch16();
                int seg = dataSeg(kDS);
                switch (opcode) {
                    case 0xA0:
                        setReg<8>(kEAX, load<8>(seg, off, amask_));
                        break;
                    case 0xA1:
                        if (op32_)
                            setReg<32>(kEAX, load<32>(seg, off, amask_));
                        else
                            setReg<16>(kEAX, load<16>(seg, off, amask_));
                        break;
                    case 0xA2:
                        store<8>(seg, off, reg<8>(kEAX), amask_);
                        break;
                    default:
                        if (op32_)
                            store<32>(seg, off, reg<32>(kEAX), amask_);
                        else
                            store<16>(seg, off, reg<16>(kEAX), amask_);
                        break;
                }
                break;
            }
            case 0xA8:
                alu::logic<8>(reg<8>(kEAX) & fetch8(), flags);
                break;
            case 0xA9:
                if (op32_)
                    alu::logic<32>(reg<32>(kEAX) & fetch32(), flags);
                else
                    alu::logic<16>(reg<16>(kEAX) & fetch16(), flags);
                break;

                // Byte registers 0 to 3 are the low halves AL, CL, DL and BL, and 4 to 7 the high
                // halves AH, CH, DH and BH. B4h therefore loads AH.
                CASE8(0xB0) : setReg<8>(opcode & 7, fetch8());
                break;
                CASE8(0xB8) : if (op32_) setReg<32>(opcode & 7, fetch32());
                else setReg<16>(opcode & 7, fetch16());
                break;

            // ---- shifts and rotates
            case 0xC0:
                decodeModRM();
                // Shift counts use five bits, as on the 80186 and later: a count of 21h shifts by
                // 1. The same mask applies to counts taken from CL.
                shiftGroup<8>(fetch8() & 0x1F);
                break;
            case 0xC1:
                decodeModRM();
                if (op32_)
                    shiftGroup<32>(fetch8() & 0x1F);
                else
                    shiftGroup<16>(fetch8() & 0x1F);
                break;
            case 0xD0:
                decodeModRM();
                shiftGroup<8>(1);
                break;
            case 0xD1:
                decodeModRM();
                if (op32_)
                    shiftGroup<32>(1);
                else
                    shiftGroup<16>(1);
                break;
            case 0xD2:
                decodeModRM();
                shiftGroup<8>(reg<8>(kECX) & 0x1F);
                break;
            case 0xD3:
                decodeModRM();
                if (op32_)
                    shiftGroup<32>(reg<8>(kECX) & 0x1F);
                else
                    shiftGroup<16>(reg<8>(kECX) & 0x1F);
                break;

            // ---- near returns and calls
            case 0xC2:
            case 0xC3: {
                // The optional immediate is the number of argument bytes released after the return
                // address. With SP = FFF0h, a word-sized RET 4 leaves SP at FFF2h after the pop
                // and at FFF6h in the end.
                std::uint32_t release = opcode == 0xC2 ? fetch16() : 0;
                if (!canPop(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                ip_ = (op32_ ? pop<32>() : pop<16>()) & 0xFFFF;
                setReg<16>(kESP, sp() + release);
                break;
            }
            case 0xC4:
                loadFarPointer(kES);
                break;
            case 0xC5:
                loadFarPointer(kDS);
                break;
            case 0xC6:
                decodeModRM();
                if (reg_ != 0) {
                    fault(CpuFault::UndefinedOpcode);
                    break;
                }
                writeRM<8>(fetch8());
                break;
            case 0xC7:
                decodeModRM();
                if (reg_ != 0) {
                    fault(CpuFault::UndefinedOpcode);
                    break;
                }
                if (op32_)
                    writeRM<32>(fetch32());
                else
                    writeRM<16>(fetch16());
                break;
            case 0xC8: {  // ENTER size, level
                std::uint32_t size = fetch16();
                std::uint32_t level = fetch8() & 0x1F;
                std::uint32_t bytes = opBytes();
                // Room for the saved BP plus `level` frame pointers. Level 2 in words needs 6
                // bytes: BP, one pointer copied from the enclosing frame, and the new frame's own.
                if (!canPush(bytes * (level + 1))) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                if (op32_)
                    push<32>(reg<32>(kEBP));
                else
                    push<16>(reg<16>(kEBP));
                // The new frame pointer is SP just after BP was saved. It is kept in a local
                // because the pushes below move SP, and BP must keep its old value for the
                // copying.
                std::uint32_t frame = sp();
                if (level > 0) {
                    std::uint32_t bp = reg<16>(kEBP);
                    // Copies the level - 1 pointers stored below the old BP. For level 3 in words
                    // and BP = 200h these are read from 1FEh and 1FCh.
                    for (std::uint32_t i = 1; i < level; ++i) {
                        bp = (bp - bytes) & kStackMask;
                        if (op32_)
                            push<32>(load<32>(kSS, bp, kStackMask));
                        else
                            push<16>(load<16>(kSS, bp, kStackMask));
                    }
                    if (op32_)
                        push<32>(frame);
                    else
                        push<16>(frame);
                }
                // The stack's address size is 16 bits: BP takes the frame,
                // EBP's upper half stays, with a 32-bit operand too.
                setReg<16>(kEBP, frame);
                // The space for locals is reserved last, below the copied pointers.
                setReg<16>(kESP, sp() - size);
                break;
            }
            case 0xC9: {  // LEAVE
                std::uint32_t frame = reg<16>(kEBP);
                // The pop happens at BP, not at the current SP, so the room is checked there
                // before SP is moved. A word at FFFEh ends exactly at the top and is accepted; one
                // at FFFFh would wrap and faults.
                if (frame + opBytes() > kStackMask + 1) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                setReg<16>(kESP, frame);
                if (op32_)
                    setReg<32>(kEBP, pop<32>());
                else
                    setReg<16>(kEBP, pop<16>());
                break;
            }
            case 0xCA:
            case 0xCB: {
                std::uint32_t release = opcode == 0xCA ? fetch16() : 0;
                if (!canPop(2 * opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                // The offset lies on top because the call pushed CS first. Both are popped before
                // the transfer, and the argument bytes are released after them.
                std::uint32_t off = op32_ ? pop<32>() : pop<16>();
                std::uint32_t seg = op32_ ? pop<32>() : pop<16>();
                farTransfer(seg, off);
                setReg<16>(kESP, sp() + release);
                break;
            }
            case 0xCC:
                softwareInterrupt(3);
                break;
            case 0xCD:
                softwareInterrupt(fetch8());
                break;
            case 0xCE:
                if (flags & kFlagOF) softwareInterrupt(4);
                break;
            case 0xCF: {  // IRET, IRETD
                // The frame mirrors enterInterrupt: offset, segment and flags, 6 bytes in the
                // 16-bit form. All three are checked together, so a return cannot stop halfway
                // with only IP taken.
                if (!canPop(3 * opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                if (op32_) {
                    std::uint32_t off = pop<32>();
                    std::uint32_t seg = pop<32>();
                    loadFlags(pop<32>());
                    farTransfer(seg, off);
                } else {
                    std::uint32_t off = pop<16>();
                    std::uint32_t seg = pop<16>();
                    loadFlags((flags & 0xFFFF0000u) | pop<16>());
                    farTransfer(seg, off);
                }
                break;
            }

            case 0xD4: {
                std::uint8_t base = fetch8();
                // AAM divides AL by its immediate byte, normally 10, so a base of 0 raises the
                // divide error instead.
                if (base == 0)
                    exception(0);
                else
                    s_.setReg16(kEAX, alu::aam(s_.reg16(kEAX), base, flags));
                break;
            }
            case 0xD5:
                s_.setReg16(kEAX, alu::aad(s_.reg16(kEAX), fetch8(), flags));
                break;
            case 0xD6:
                setReg<8>(kEAX, (flags & kFlagCF) ? 0xFF : 0x00);
                break;    // SALC
            case 0xD7: {  // XLAT
                // The table index wraps at the address size: with 16-bit addressing, BX = FFFFh
                // and AL = 2 read offset 0001h.
                std::uint32_t off = (reg<32>(kEBX) + reg<8>(kEAX)) & amask_;
                setReg<8>(kEAX, load<8>(dataSeg(kDS), off, amask_));
                break;
            }
                // Coprocessor instructions have a fault kind of their own, so the caller can tell
                // them from undefined opcodes.
                CASE8(0xD8) : fault(CpuFault::X87);
                break;

            // ---- loops and jumps
            case 0xE0:
            case 0xE1:
            case 0xE2: {
                std::uint32_t d = fetchSigned8();
                // The address size chooses CX or ECX, not the operand size. The count is lowered
                // before it is tested, so CX = 0 wraps to FFFFh and the loop runs 65536 times. The
                // flags are left alone.
                std::uint32_t count = (indexReg(kECX) - 1) & amask_;
                setIndexReg(kECX, count);
                bool zf = flags & kFlagZF;
                // E2h looks at the count only; E1h also requires ZF set and E0h ZF clear.
                bool take = count != 0 && (opcode == 0xE2 || (opcode == 0xE1 ? zf : !zf));
                if (take) relativeJump(d);
                break;
            }
            case 0xE3: {
                std::uint32_t d = fetchSigned8();
                // Tests the count without changing it. Placed ahead of a loop, it skips the body
                // when the count is 0, which LOOP would take as the full range.
                if (indexReg(kECX) == 0) relativeJump(d);
                break;
            }
            // The immediate forms reach ports 0 to FFh only; the forms at ECh to EFh take the full
            // 16-bit port number from DX.
            case 0xE4:
                setReg<8>(kEAX, portIn<8>(fetch8()));
                break;
            case 0xE5: {
                std::uint32_t port = fetch8();
                if (op32_)
                    setReg<32>(kEAX, portIn<32>(port));
                else
                    setReg<16>(kEAX, portIn<16>(port));
                break;
            }
            case 0xE6:
                portOut<8>(fetch8(), reg<8>(kEAX));
                break;
            case 0xE7: {
                std::uint32_t port = fetch8();
                if (op32_)
                    portOut<32>(port, reg<32>(kEAX));
                else
                    portOut<16>(port, reg<16>(kEAX));
                break;
            }
            case 0xE8: {
                // Once the displacement is fetched, ip_ is both the return address and the base of
                // the jump. E8 10 00 at 100h pushes 103h and goes to 113h.
                std::uint32_t d = op32_ ? fetch32() : fetch16();
                if (!canPush(opBytes())) {
                    fault(CpuFault::StackWrap);
                    break;
                }
                if (op32_)
                    push<32>(ip_);
                else
                    push<16>(ip_);
                relativeJump(d);
                break;
            }
            case 0xE9:
                relativeJump(op32_ ? fetch32() : fetch16());
                break;
            case 0xEA: {
                // The offset is first in the instruction, so it gets its own statement. With both
                // fetches among the arguments, C++ would leave their order open.
                std::uint32_t off = op32_ ? fetch32() : fetch16();
                farTransfer(fetch16(), off);
                break;
            }
            case 0xEB:
                relativeJump(fetchSigned8());
                break;
            case 0xEC:
                setReg<8>(kEAX, portIn<8>(reg<16>(kEDX)));
                break;
            case 0xED:
                if (op32_)
                    setReg<32>(kEAX, portIn<32>(reg<16>(kEDX)));
                else
                    setReg<16>(kEAX, portIn<16>(reg<16>(kEDX)));
                break;
            case 0xEE:
                portOut<8>(reg<16>(kEDX), reg<8>(kEAX));
                break;
            case 0xEF:
                if (op32_)
                    portOut<32>(reg<16>(kEDX), reg<32>(kEAX));
                else
                    portOut<16>(reg<16>(kEDX), reg<16>(kEAX));
                break;

            case 0xF1:
                softwareInterrupt(1);
                break;  // ICEBP: INT 1 in one byte (80386)
            case 0xF4:
                // Only a mark: the end of the instruction decides whether the run stops, with ip_
                // already past the HLT, so that execution goes on after it.
                halted_ = attention_ = true;
                break;
            case 0xF5:
                flags ^= kFlagCF;
                break;
            case 0xF6:
                decodeModRM();
                unaryGroup<8>();
                break;
            case 0xF7:
                decodeModRM();
                if (op32_)
                    unaryGroup<32>();
                else
                    unaryGroup<16>();
                break;
            case 0xF8:
                flags &= ~static_cast<std::uint32_t>(kFlagCF);
                break;
            case 0xF9:
                flags |= kFlagCF;
                break;
            case 0xFA:
                flags &= ~static_cast<std::uint32_t>(kFlagIF);
                break;
            case 0xFB:
                // Interrupts stay held for one more instruction, so STI followed by RET or HLT
                // completes first. The hold is made only when IF was clear; otherwise a row of
                // STIs could put off interrupts without end.
                if (!(flags & kFlagIF)) cpu_.interruptShadow_ = boundaryWork_ = true;
                flags |= kFlagIF;
                break;
            case 0xFC:
                flags &= ~static_cast<std::uint32_t>(kFlagDF);
                break;
            case 0xFD:
                flags |= kFlagDF;
                break;
            case 0xFE:
                // Looks ahead without fetching, because an ordinary FEh instruction still needs
                // this byte. As ModR/M, 38h would select operation 7, which is undefined here, so
                // no valid instruction is lost to the trap.
                if (mem_[(csBase_ + ip_) & kAddressMask] == Cpu::kTrapByte1) {
                    trapCallback();
                    break;
                }
                decodeModRM();
                if (reg_ == 0)
                    writeRM<8>(alu::inc<8>(readRM<8>(), flags));
                else if (reg_ == 1)
                    writeRM<8>(alu::dec<8>(readRM<8>(), flags));
                else
                    fault(CpuFault::UndefinedOpcode);
                break;
            case 0xFF: {
                decodeModRM();
                std::uint32_t bytes = opBytes();
                switch (reg_) {
                    case 0:
                        if (op32_)
                            writeRM<32>(alu::inc<32>(readRM<32>(), flags));
                        else
                            writeRM<16>(alu::inc<16>(readRM<16>(), flags));
                        break;
                    case 1:
                        if (op32_)
                            writeRM<32>(alu::dec<32>(readRM<32>(), flags));
                        else
                            writeRM<16>(alu::dec<16>(readRM<16>(), flags));
                        break;
                    case 2: {  // CALL near indirect
                        // The target is read before the push, since the push moves SP and may
                        // overwrite the word the operand names.
                        std::uint32_t target = op32_ ? readRM<32>() : readRM<16>();
                        if (!canPush(bytes)) {
                            fault(CpuFault::StackWrap);
                            break;
                        }
                        if (op32_)
                            push<32>(ip_);
                        else
                            push<16>(ip_);
                        ip_ = target & 0xFFFF;
                        break;
                    }
                    case 3:
                    case 5: {  // CALL far, JMP far through memory
                        if (mod_ == 3) {
                            fault(CpuFault::UndefinedOpcode);
                            break;
                        }
                        std::uint32_t off = op32_ ? readRM<32>() : readRM<16>();
                        // The selector follows the offset, 2 or 4 bytes further on. For a call,
                        // both are read before the return address is pushed, as the pointer may
                        // itself lie on the stack.
                        std::uint32_t seg = loadAfterOperand<16>(static_cast<int>(bytes));
                        if (reg_ == 3) {
                            if (!canPush(2 * bytes)) {
                                fault(CpuFault::StackWrap);
                                break;
                            }
                            pushReturnAddress();
                        }
                        farTransfer(seg, off);
                        break;
                    }
                    case 4:
                        ip_ = (op32_ ? readRM<32>() : readRM<16>()) & 0xFFFF;
                        break;
                    case 6: {
                        // Read before the push, so an operand that is SP or lies near the top of
                        // the stack has its old value.
                        std::uint32_t v = op32_ ? readRM<32>() : readRM<16>();
                        if (!canPush(bytes)) {
                            fault(CpuFault::StackWrap);
                            break;
                        }
                        if (op32_)
                            push<32>(v);
                        else
                            push<16>(v);
                        break;
                    }
                    default:
                        fault(CpuFault::UndefinedOpcode);
                        break;
                }
                break;
            }

            default:  // 63h ARPL (protected mode only) and nothing else
                fault(CpuFault::UndefinedOpcode);
                break;
        }

    instructionDone:
        // A faulting instruction is counted here too and taken off again below.
        ++executed;
        if (attention_) [[unlikely]] {
            // Handles what the instruction left behind, in a fixed order: prefix state, fault,
            // extra iterations, single-step trap, halt, stop. The fault comes first because a
            // faulting instruction must neither trap nor halt.
            attention_ = false;
            // A prefix always asks for attention: the next instruction starts without.
            segOverride_ = -1;
            op32_ = a32_ = false;
            rep_ = 0;
            amask_ = 0xFFFF;
            if (faulted_) {
                // The instruction did not happen: report it where it starts.
                ip_ = startIp_;
                --executed;
                cpu_.fault_ = {faultKind_, s_.sreg[kCS], static_cast<std::uint16_t>(startIp_)};
                faulted_ = softInterrupt_ = halted_ = false;
                extraIterations_ = 0;
                return {executed, CpuStop::Fault};
            }
            // Iterations of a repeated string instruction beyond the one already counted, so that
            // long repeats use up the budget like separate instructions.
            executed += extraIterations_;
            extraIterations_ = 0;
            bool trapped = false;
            // A software interrupt or exception has just entered its handler, which must start
            // untraced, and a load of SS must stay joined to the next instruction. Both therefore
            // skip the trap.
            if (trapAfter && !softInterrupt_ && !stackLoaded_) {
                // The trap returns to the next instruction. If its frame does not fit, the
                // finished instruction still counts and the fault is reported at that next
                // address, not at startIp_.
                if (!enterInterrupt(1, ip_)) {
                    cpu_.fault_ = {CpuFault::StackWrap, s_.sreg[kCS], static_cast<std::uint16_t>(ip_)};
                    return {executed, CpuStop::Fault};
                }
                ip_ = s_.eip & 0xFFFF;
                csChanged();
                trapped = true;
            }
            softInterrupt_ = stackLoaded_ = false;
            if (halted_) {
                halted_ = false;
                // An interrupt already waiting (or the single-step trap) ends the halt at once.
                if (!trapped && !(cpu_.pendingCount_ && (s_.eflags & kFlagIF))) {
                    return {executed, CpuStop::Halted};
                }
            }
            // This is seen only when attention_ was set, which is why trapCallback sets it after
            // the host returns. The current instruction is complete by then, so a later run
            // continues with the next one.
            if (cpu_.stopRequested_) {
                return {executed, CpuStop::Stopped};
            }
        }
        continue;

    prefix:
        // Sends even a plain instruction through the block that resets the prefix state; without
        // it, an override or operand size would leak into the next instruction.
        attention_ = true;
        // Fourteen prefixes and an opcode make 15 bytes, so the fifteenth prefix faults. The jump
        // to the common end is needed because fault() only records the kind; the return is made
        // there.
        if (++prefixes > 14) {  // past the 15-byte limit of an instruction
            fault(CpuFault::UndefinedOpcode);
            goto instructionDone;
        }
        goto nextByte;
    }
    // Reached between two instructions, so another run can carry on from here. A budget of 0
    // arrives without executing anything.
    return {executed, CpuStop::Budget};
}

#undef CASE8
#undef ARITHMETIC_ROW
#undef SHORT_JUMP

}  // namespace machine
