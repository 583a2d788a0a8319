surface glass(uniform float Ks=.5;
		uniform float Kd=1;
		varying float w=0;
		varying color C=0)
	{
	float k ; 

	/* Lighting */
	x = w + Ks ; 

	/* Mix */
	Ci = C + k ; 
	}


