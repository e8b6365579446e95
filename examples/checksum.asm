; Sums a byte table held in flash on an ATmega161 and shows the sum on ports
; A and C; key presses on INT0 are counted in SRAM and shown, times three, on
; port B. Every word is code or table, with no erased gap, so the listing of
; checksum.hex assembles back to the same image.
; Assemble with: avra checksum.asm   (writes checksum.hex)
; List with:     kestrow checksum.hex M
		.device ATmega161
		.equ	SREG	=$3F
		.equ	SPH	=$3E
		.equ	SPL	=$3D
		.equ	GIMSK	=$3B
		.equ	MCUCR	=$35
		.equ	PORTA	=$1B
		.equ	DDRA	=$1A
		.equ	PORTB	=$18
		.equ	DDRB	=$17
		.equ	PORTC	=$15
		.equ	DDRC	=$14
		.equ	PORTD	=$12
		.equ	PIND	=$10
		.def	XL	=r26
		.def	XH	=r27
		.def	ZL	=r30
		.def	ZH	=r31

		.dseg
		.org	0x60
sum:		.byte	2			; last checksum, low byte first
presses:	.byte	1			; INT0 events, 0-7

		.cseg
		.org	0
		jmp	reset
		jmp	int0_handler
		jmp	int1_handler

reset:		ldi	r16, 0x5F		; stack at the top of the internal SRAM
		out	SPL, r16
		ldi	r16, 0x04
		out	SPH, r16
		ser	r16
		out	DDRA, r16
		out	DDRB, r16
		out	DDRC, r16
		ldi	r16, 0x0C
		out	PORTD, r16		; pull-ups for the keys on D2 and D3
		clr	r16
		sts	presses, r16
		ldi	r16, 0x02
		out	MCUCR, r16		; INT0 on the falling edge
		ldi	r16, 0x40
		out	GIMSK, r16
		sei

loop:		call	checksum		; r25:r24 = sum of the table
		movw	XL, r24			; keep a copy for the store below
		sts	sum, XL
		sts	sum+1, XH
		out	PORTA, r24
		out	PORTC, r25
		lds	r16, presses
		ldi	r17, 3
		mul	r16, r17		; r1:r0 = presses * 3
		out	PORTB, r0
		sbis	PIND, 3			; key on D3 down (low)?
		rcall	flash_led
		sleep
		rjmp	loop

; r25:r24 = sum of the table bytes.
checksum:	ldi	ZL, low(table*2)
		ldi	ZH, high(table*2)
		clr	r24
		clr	r25
		ldi	r18, table_end*2 - table*2
next:		lpm	r16, Z+
		add	r24, r16
		brcc	no_carry		; forward branch
		inc	r25
no_carry:	dec	r18
		brne	next			; backward branch
		ret

; Pulses bit 7 of port B.
flash_led:	sbi	PORTB, 7
		ldi	r16, 0xFF
hold:		dec	r16
		brne	hold
		cbi	PORTB, 7
		ret

int0_handler:	push	r16
		in	r16, SREG
		push	r16
		lds	r16, presses
		inc	r16
		sbrc	r16, 3			; wrap from 8 to 0
		clr	r16
		sts	presses, r16
		pop	r16
		out	SREG, r16
		pop	r16
		reti

int1_handler:	wdr
		reti

table:		.db	"kestrow!", 0x12, 0x34, 0x56, 0x78
table_end:
