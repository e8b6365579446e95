; Counts key presses on pin D2 of an AT90S8515 and shows the count 0-9 on a
; seven-segment display at port B; the timer 0 overflow interrupt ticks a
; debounce counter. Every word is code or table, with no erased gap, so the
; listing of counter.hex assembles back to the same image.
; Assemble with: avra counter.asm   (writes counter.hex)
; List with:     kestrow counter.hex F
		.device AT90S8515
		.equ	SREG	=$3F
		.equ	SPH	=$3E
		.equ	SPL	=$3D
		.equ	TIMSK	=$39
		.equ	TCCR0	=$33
		.equ	PORTB	=$18
		.equ	DDRB	=$17
		.equ	PORTD	=$12
		.equ	DDRD	=$11
		.equ	PIND	=$10
		.def	ZL	=r30
		.def	ZH	=r31

		.dseg
		.org	0x60
count:		.byte	1			; presses so far, 0-9
ticks:		.byte	1			; timer 0 overflows

		.cseg
		.org	0
		rjmp	reset
		reti				; external interrupt 0
		reti				; external interrupt 1
		reti				; timer 1 capture
		reti				; timer 1 compare A
		reti				; timer 1 compare B
		reti				; timer 1 overflow
		rjmp	timer0_overflow

reset:		ldi	r16, 0x5F		; stack at the top of the internal SRAM
		out	SPL, r16
		ldi	r16, 0x02
		out	SPH, r16
		ser	r16
		out	DDRB, r16		; port B drives the segments
		clr	r16
		out	DDRD, r16
		ldi	r16, 0x04
		out	PORTD, r16		; pull-up for the key on D2
		clr	r16
		sts	count, r16
		sts	ticks, r16
		rcall	show
		ldi	r16, 0x05
		out	TCCR0, r16		; timer 0 at clock / 1024
		ldi	r16, 0x02
		out	TIMSK, r16		; timer 0 overflow interrupt
		sei

main:		sbic	PIND, 2			; wait for the key to go down (low)
		rjmp	main
		rcall	debounce
		sbis	PIND, 2			; still down after the debounce time?
		rjmp	pressed
		rjmp	main
pressed:	lds	r16, count
		inc	r16
		cpi	r16, 10
		brlo	store			; forward branch
		clr	r16
store:		sts	count, r16
		rcall	show
release:	sbis	PIND, 2			; wait for the key to come up
		rjmp	release
		rjmp	main

; Shows the digit in r16 (0-9); odd digits light the decimal point too.
show:		ldi	ZL, low(digits*2)
		ldi	ZH, high(digits*2)
		add	ZL, r16
		clr	r17
		adc	ZH, r17
		lpm				; r0 = segment pattern
		sbrc	r16, 0
		set
		sbrs	r16, 0
		clt
		bld	r0, 7			; bit 7 drives the decimal point
		out	PORTB, r0
		ret

; Waits for four timer ticks.
debounce:	lds	r17, ticks
		subi	r17, -4
wait:		lds	r18, ticks
		cp	r18, r17
		brne	wait			; backward branch
		ret

timer0_overflow:
		push	r16
		in	r16, SREG
		push	r16
		lds	r16, ticks
		inc	r16
		sts	ticks, r16
		pop	r16
		out	SREG, r16
		pop	r16
		reti

digits:		.db	0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F
