surface
shiny(
	float Ka = 1;
	float Ks = 1;)
{
	normal Nf = normalize(N);
	color Cr = color environment("", reflect(I, N));
	Ci = Cs * (Ka*ambient()) + Ks*Cr;
}
