; Blinks the LEDs on port B of an AT90S8515 with a pattern table held in flash.
; Assemble with: avra blink.asm   (writes blink.hex)
		.device AT90S8515
		.equ	SPL	=$3D
		.equ	SPH	=$3E
		.equ	DDRB	=$17
		.equ	PORTB	=$18
		.def	ZL	=r30
		.def	ZH	=r31

		.cseg
		.org 0
		rjmp	reset
		reti				; external interrupt 0
		reti				; external interrupt 1

reset:		ldi	r16, 0x5F		; stack at the top of the internal SRAM
		out	SPL, r16
		ldi	r16, 0x02
		out	SPH, r16
		ser	r16
		out	DDRB, r16		; port B drives the LEDs

again:		ldi	ZL, 0x40		; byte address of the pattern table
		clr	ZH
next:		lpm				; r0 = pattern byte
		tst	r0
		breq	again			; a zero byte ends the table
		out	PORTB, r0
		rcall	delay
		adiw	ZL, 1
		rjmp	next

delay:		ldi	r17, 0xFF
outer:		ldi	r18, 0xFF
inner:		dec	r18
		brne	inner
		dec	r17
		brne	outer
		ret

		.org 0x20
patterns:	.dw	0x0201, 0x0804, 0x2010, 0x8040, 0x0000
