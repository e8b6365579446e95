; Kestrow v2.04Beta 
;
; Assemble with: avr-gcc -nostdlib -mmcu=atmega161 listing.S -o listing.elf

;***** Specify Device
;		ATmega161

;***** I/O Register Definitions
		.equ	SREG, 0x3F
		.equ	SPH, 0x3E
		.equ	SPL, 0x3D

		.equ	EEARH, 0x1F
		.equ	EEARL, 0x1E
		.equ	EEDR, 0x1D
		.equ	EECR, 0x1C

		.equ	PORTA, 0x1B
		.equ	DDRA, 0x1A
		.equ	PINA, 0x19
		.equ	PORTB, 0x18
		.equ	DDRB, 0x17
		.equ	PINB, 0x16
		.equ	PORTC, 0x15
		.equ	DDRC, 0x14
		.equ	PINC, 0x13
		.equ	PORTD, 0x12
		.equ	DDRD, 0x11
		.equ	PIND, 0x10

#define XL r26
#define XH r27
#define YL r28
#define YH r29
#define ZL r30
#define ZH r31

;***** Let's do it
;-------------------------------------------------------------------------
		.text
		.org 0
.Lflash:
;-------------------------------------------------------------------------
		.word	0xF7F1		; 0000 F7F1
		call	sub0007		; 0001 940E 0007
		.word	0xFFFF		; 0003 FFFF
		.word	0x9519		; 0004 9519
		lds	r16, 0x0060		; 0005 9100 0060
;-------------------------------------------------------------------------
sub0007:	rjmp	0x000C		; 0007 CFFE
		movw	r8, r10		; 0008 0145
		out	0x33, r16		; 0009 BF03
		.word	0x940C		; 000A 940C
		.word	0x2345		; 000B 2345
		brne	avr000E		; 000C F409
		ret				; 000D 9508
;-------------------------------------------------------------------------
avr000E:	nop				; 000E 0000
		.word	0x9100		; 000F 9100
;-------------------------------------------------------------------------
		.section .eeprom,"aw",@progbits
		.org 0x0000
;-------------------------------------------------------------------------
	.byte  0x01,0x02,0x03
;-------------------------------------------------------------------------

		.end
