// Branches, jumps, calls, returns and skips: the only forms with destinations.
#pragma once

#include "families.h"

// clang-format off
// Branch if status flag s is set: 1111 00kk kkkk ksss.
class BrloInstruction : public BranchForm<0xF000, 0x0C07, "\tbrlo\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 0
class BreqInstruction : public BranchForm<0xF001, 0x0C06, "\tbreq\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 1
class BrmiInstruction : public BranchForm<0xF002, 0x0C05, "\tbrmi\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 2
class BrvsInstruction : public BranchForm<0xF003, 0x0C04, "\tbrvs\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 3
class BrltInstruction : public BranchForm<0xF004, 0x0C03, "\tbrlt\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 4
class BrhsInstruction : public BranchForm<0xF005, 0x0C02, "\tbrhs\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 5
class BrtsInstruction : public BranchForm<0xF006, 0x0C01, "\tbrts\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 6
class BrieInstruction : public BranchForm<0xF007, 0x0C00, "\tbrie\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 7

// Branch if status flag s is clear: 1111 01kk kkkk ksss.
class BrshInstruction : public BranchForm<0xF400, 0x0807, "\tbrsh\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 0
class BrneInstruction : public BranchForm<0xF401, 0x0806, "\tbrne\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 1
class BrplInstruction : public BranchForm<0xF402, 0x0805, "\tbrpl\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 2
class BrvcInstruction : public BranchForm<0xF403, 0x0804, "\tbrvc\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 3
class BrgeInstruction : public BranchForm<0xF404, 0x0803, "\tbrge\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 4
class BrhcInstruction : public BranchForm<0xF405, 0x0802, "\tbrhc\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 5
class BrtcInstruction : public BranchForm<0xF406, 0x0801, "\tbrtc\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 6
class BridInstruction : public BranchForm<0xF407, 0x0800, "\tbrid\tavr%04X\t\t; %04X %04X\n"> { using RelativeForm::RelativeForm; };  // s = 7

// Relative jump and call: 110f kkkk kkkk kkkk.
class RjmpInstruction : public RelativeJumpForm<0xC000, 0x3000, "\trjmp\tavr%04X\t\t; %04X %04X\n", jumps> { using RelativeForm::RelativeForm; };
class RcallInstruction : public RelativeJumpForm<0xD000, 0x2000, "\trcall\tavr%04X\t\t; %04X %04X\n", calls> { using RelativeForm::RelativeForm; };

// Absolute jump and call: 1001 010k kkkk 11fk, then the 16-bit word k.
class JmpInstruction : public FarJumpForm<0x940C, 0x6A02, "\tjmp\tavr%04X\t\t; %04X %04X %04X\n", jumps> {};
class CallInstruction : public FarJumpForm<0x940E, 0x6A00, "\tcall\tavr%04X\t\t; %04X %04X %04X\n", calls> {};

// Indirect jumps and calls, returns.
class IjmpInstruction : public ExactForm<0x9409, "\tijmp\t\t\t\t; %04X %04X\n", jumpsThroughZ> {};
class IcallInstruction : public ExactForm<0x9509, "\ticall\t\t\t\t; %04X %04X\n", callsThroughZ> {};
class EijmpInstruction : public ExactForm<0x9419, "\teijmp\t\t\t\t; %04X %04X\n", jumpsThroughZ> {};
class EicallInstruction : public ExactForm<0x9519, "\teicall\t\t\t\t; %04X %04X\n", callsThroughZ> {};
class RetInstruction : public ExactForm<0x9508, "\tret\t\t\t\t; %04X %04X\n", returns> {};
class RetiInstruction : public ExactForm<0x9518, "\treti\t\t\t\t; %04X %04X\n", returns> {};

// Skips: the skipped word is decoded as an instruction of its own.
class SbrcInstruction : public RegisterBitForm<0xFC00, 0x0208, "\tsbrc\t%s, %i\t\t; %04X %04X\n", skips> {};  // 1111 110r rrrr 0bbb
class SbrsInstruction : public RegisterBitForm<0xFE00, 0x0008, "\tsbrs\t%s, %i\t\t; %04X %04X\n", skips> {};  // 1111 111r rrrr 0bbb
class SbicInstruction : public IoBitForm<0x9900, 0x6600, "\tsbic\t%s, %i\t; %04X %04X\n", skips> {};  // 1001 1001 AAAA Abbb
class SbisInstruction : public IoBitForm<0x9B00, 0x6400, "\tsbis\t%s, %i\t; %04X %04X\n", skips> {};  // 1001 1011 AAAA Abbb
// clang-format on
