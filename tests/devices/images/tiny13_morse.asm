; Kestrow v2.04Beta 
;

;***** Specify Device
		.device ATtiny13

;***** I/O Register Definitions
		.equ	SREG	=$3F
		.equ	SPL	=$3D
		.equ	GIMSK	=$3B
		.equ	GIFR	=$3A
		.equ	TIMSK0	=$39
		.equ	TIFR0	=$38
		.equ	SPMCSR	=$37
		.equ	OCR0A	=$36
		.equ	MCUCR	=$35
		.equ	MCUSR	=$34
		.equ	TCCR0B	=$33
		.equ	TCNT0	=$32
		.equ	OSCCAL	=$31
		.equ	TCCR0A	=$2F
		.equ	DWDR	=$2E
		.equ	OCR0B	=$29
		.equ	GTCCR	=$28
		.equ	CLKPR	=$26
		.equ	WDTCR	=$21

		.equ	EEAR	=$1E
		.equ	EEDR	=$1D
		.equ	EECR	=$1C
		.equ	PORTB	=$18
		.equ	DDRB	=$17
		.equ	PINB	=$16
		.equ	PCMSK	=$15
		.equ	DIDR0	=$14
		.equ	ACSR	=$08
		.equ	ADMUX	=$07
		.equ	ADCSRA	=$06
		.equ	ADCH	=$05
		.equ	ADCL	=$04
		.equ	ADCSRB	=$03

		.def	XL	=r26
		.def	XH	=r27
		.def	YL	=r28
		.def	YH	=r29
		.def	ZL	=r30
		.def	ZH	=r31

;***** Let's do it
;-------------------------------------------------------------------------
		.cseg
		.org 0
;-------------------------------------------------------------------------
avr0000:	rjmp	avr000E		; 0000 C00D
		rjmp	avr0014		; 0001 C012
		rjmp	avr0014		; 0002 C011
		rjmp	avr0014		; 0003 C010
		rjmp	avr0014		; 0004 C00F
		rjmp	avr0014		; 0005 C00E
		rjmp	avr0014		; 0006 C00D
		rjmp	avr0014		; 0007 C00C
		rjmp	avr0014		; 0008 C00B
		rjmp	avr0014		; 0009 C00A
		cpi	r16, 0x87		; 000A 3807
		sbci	r21, 0xF3		; 000B 4F53
		and	r5, r3		; 000C 2053
		nop				; 000D 0000
avr000E:	clr	r1			; 000E 2411
		out	SREG, r1		; 000F BE1F
		ldi	YL, 0x9F		; 0010 E9CF
		out	SPL, YL		; 0011 BFCD
		rcall	sub002C		; 0012 D019
		rjmp	avr0077		; 0013 C063
avr0014:	rjmp	avr0000		; 0014 CFEB
;-------------------------------------------------------------------------
sub0015:	push	YL			; 0015 93CF
		mov	YL, r24		; 0016 2FC8
		ldi	r24, 0x01		; 0017 E081
		ldi	r25, 0x00		; 0018 E090
		rcall	sub0063		; 0019 D049
		ldi	r18, 0x02		; 001A E022
avr001B:	subi	YL, 0x01		; 001B 50C1
		brlo	avr002A		; 001C F068
		mov	r25, r24		; 001D 2F98
avr001E:	tst	r25			; 001E 2399
		breq	avr0027		; 001F F039
		out	TCNT0, r1		; 0020 BE12
		out	TIFR0, r18		; 0021 BF28
avr0022:	in	r0, TIFR0		; 0022 B608
		sbrs	r0, 1		; 0023 FE01
		rjmp	avr0022		; 0024 CFFD
		subi	r25, 0x01		; 0025 5091
		rjmp	avr001E		; 0026 CFF7
avr0027:	sbis	PINB, 4	; 0027 9BB4
		rjmp	avr0027		; 0028 CFFE
		rjmp	avr001B		; 0029 CFF1
avr002A:	pop	YL			; 002A 91CF
		ret				; 002B 9508
;-------------------------------------------------------------------------
sub002C:	ldi	r24, 0x08		; 002C E088
		out	DDRB, r24		; 002D BB87
		ldi	r24, 0x10		; 002E E180
		out	PORTB, r24		; 002F BB88
		ldi	r24, 0x04		; 0030 E084
		out	TCCR0B, r24		; 0031 BF83
avr0032:	ldi	r16, 0x16		; 0032 E106
		ldi	r17, 0x00		; 0033 E010
avr0034:	movw	ZH:ZL, r17:r16		; 0034 01F8
		lpm	r24, Z		; 0035 9184
		tst	r24			; 0036 2388
		breq	avr0032		; 0037 F3D1
		movw	ZH:ZL, r17:r16		; 0038 01F8
		lpm	r24, Z		; 0039 9184
		cpi	r24, 0x20		; 003A 3280
		brne	avr0047		; 003B F459
		ldi	r24, 0x04		; 003C E084
		rcall	sub0015		; 003D DFD7
		ldi	r24, 0x00		; 003E E080
		ldi	r25, 0x00		; 003F E090
		rcall	sub0063		; 0040 D022
		ldi	r22, 0x01		; 0041 E061
		add	r22, r24		; 0042 0F68
		ldi	r24, 0x00		; 0043 E080
		ldi	r25, 0x00		; 0044 E090
		rcall	sub006A		; 0045 D024
		rjmp	avr0060		; 0046 C019
avr0047:	ldi	ZL, 0x01		; 0047 E0E1
		ldi	ZH, 0x00		; 0048 E0F0
		cpi	r24, 0x4F		; 0049 348F
		breq	avr004D		; 004A F011
		ldi	ZL, 0x00		; 004B E0E0
		ldi	ZH, 0x00		; 004C E0F0
avr004D:	subi	ZL, 0xEC		; 004D 5EEC
		sbci	ZH, 0xFF		; 004E 4FFF
		lpm	YL, Z		; 004F 91C4
		ldi	YH, 0x03		; 0050 E0D3
avr0051:	sbi	PORTB, 3	; 0051 9AC3
		sbrc	YL, 2		; 0052 FDC2
		rjmp	avr0056		; 0053 C002
		ldi	r24, 0x01		; 0054 E081
		rjmp	avr0057		; 0055 C001
avr0056:	ldi	r24, 0x03		; 0056 E083
avr0057:	rcall	sub0015		; 0057 DFBD
		cbi	PORTB, 3	; 0058 98C3
		ldi	r24, 0x01		; 0059 E081
		rcall	sub0015		; 005A DFBA
		lsl	YL			; 005B 0FCC
		subi	YH, 0x01		; 005C 50D1
		brne	avr0051		; 005D F799
		ldi	r24, 0x02		; 005E E082
		rcall	sub0015		; 005F DFB5
avr0060:	subi	r16, 0xFF		; 0060 5F0F
		sbci	r17, 0xFF		; 0061 4F1F
		rjmp	avr0034		; 0062 CFD1
;-------------------------------------------------------------------------
sub0063:	sbic	EECR, 1	; 0063 99E1
		rjmp	sub0063		; 0064 CFFE
		out	EEAR, r24		; 0065 BB8E
		sbi	EECR, 0	; 0066 9AE0
		clr	r25			; 0067 2799
		in	r24, EEDR		; 0068 B38D
		ret				; 0069 9508
;-------------------------------------------------------------------------
sub006A:	mov	r18, r22		; 006A 2F26
avr006B:	sbic	EECR, 1	; 006B 99E1
		rjmp	avr006B		; 006C CFFE
		out	EECR, r1		; 006D BA1C
		out	EEAR, r24		; 006E BB8E
		out	EEDR, r18		; 006F BB2D
		in	r0, SREG		; 0070 B60F
		cli				; 0071 94F8
		sbi	EECR, 2	; 0072 9AE2
		sbi	EECR, 1	; 0073 9AE1
		out	SREG, r0		; 0074 BE0F
		adiw	r24, 0x01		; 0075 9601
		ret				; 0076 9508
;-------------------------------------------------------------------------
avr0077:	cli				; 0077 94F8
avr0078:	rjmp	avr0078		; 0078 CFFF
;-------------------------------------------------------------------------
		.eseg
		.org 0x0000
;-------------------------------------------------------------------------
	.db  0x00,0x0C
;-------------------------------------------------------------------------

		.exit
